#pragma once

#include <cstdint>
#include <optional>

// Every wait of the programming sequence, in milliseconds. DelayMs(n)
// returns once more than n ms have passed.

// EnterProgramming: all lines low, then /RES held with SCK low until the
// chip listens.
inline constexpr std::uint32_t kAllLowMs = 2;
inline constexpr std::uint32_t kHeldBeforeEnableMs = 30;

// The reset pulse that ends a chip erase: held, released, held again.
inline constexpr std::uint32_t kPulseHeldMs = 5;
inline constexpr std::uint32_t kPulseReleasedMs = 10;
inline constexpr std::uint32_t kPulseHeldAgainMs = 20;

// Selects the fixed waits after erase and page writes from a table; none is
// shorter than the chip's published maximum (112 ms erase, 56 ms page), so
// with the built-in class 3 they are 112 and 56 ms. The writes are confirmed
// by reading back after the wait. A supply installed below replaces them.
inline constexpr int TimingClass = 3;

std::uint32_t EraseWaitMs(int timing_class);
std::uint32_t PageWriteWaitMs(int timing_class);
// The chip programs its lock bits on its own clock, at most 9 ms; the lock
// is read back after that.
std::uint32_t LockBitsWaitMs(int timing_class);

// The board's supply, as a bench knows it (--vcc), from kLowestSupplyVolts
// to kHighestSupplyVolts: the chip's published shortest page-write wait by
// supply, the row at or below it (never less than the row says), and twice
// that for the erase. Nothing, the default, keeps the waits above, right
// for any supply. The lock bits have no row: their wait stays.
inline constexpr double kLowestSupplyVolts = 3.2;
inline constexpr double kHighestSupplyVolts = 5.5;

// The page-write wait of the row for `volts`; nothing outside the range.
std::optional<std::uint32_t> SupplyPageWriteWaitMs(double volts);

// The supply the waits are for until the next call; nothing restores the
// waits for any supply.
void InstallSupplyVolts(std::optional<double> volts);

// Installs the supply's waits for as long as it lives, then the waits for
// any supply again.
class InstalledSupply {
 public:
  explicit InstalledSupply(std::optional<double> volts) { InstallSupplyVolts(volts); }
  InstalledSupply(const InstalledSupply&) = delete;
  InstalledSupply& operator=(const InstalledSupply&) = delete;
  ~InstalledSupply() { InstallSupplyVolts(std::nullopt); }
};
