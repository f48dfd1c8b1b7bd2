#include "device/waits.h"

#include <algorithm>
#include <array>

namespace {

// The ATmega103's published maximum times for its self-timed writes. The
// timing-class table allows less, which a slow chip does not finish in:
// no wait is ever shorter than these.
constexpr std::uint32_t kLongestEraseMs = 112;
constexpr std::uint32_t kLongestPageWriteMs = 56;
constexpr std::uint32_t kLongestLockBitsMs = 9;

std::uint32_t TableEraseWaitMs(int timing_class) {
  switch (timing_class) {
    case 3:
      return 96;
    case 4:
      return 80;
    case 5:
      return 52;
    default:
      return 120;
  }
}

std::uint32_t TablePageWriteWaitMs(int timing_class) {
  switch (timing_class) {
    case 3:
      return 48;
    case 4:
      return 40;
    case 5:
      return 26;
    default:
      return 60;
  }
}

struct SupplyRow {
  double volts;
  std::uint32_t page_write_ms;
};

// The ATmega103's published shortest page-write waits, highest supply first.
constexpr std::array<SupplyRow, 4> kSupplyRows{{{5.0, 22}, {4.0, 35}, {3.6, 43}, {3.2, 56}}};
// Every supply in the range has a row at or below it.
static_assert(kSupplyRows.back().volts == kLowestSupplyVolts);

std::optional<std::uint32_t> installed_page_write_ms;

}  // namespace

std::optional<std::uint32_t> SupplyPageWriteWaitMs(double volts) {
  // Written so that NaN is outside too.
  if (!(volts >= kLowestSupplyVolts && volts <= kHighestSupplyVolts)) {
    return std::nullopt;
  }
  const auto* row = std::find_if(kSupplyRows.begin(), kSupplyRows.end(),
                                 [volts](const SupplyRow& each) { return each.volts <= volts; });
  return row->page_write_ms;
}

void InstallSupplyVolts(std::optional<double> volts) {
  installed_page_write_ms = volts ? SupplyPageWriteWaitMs(*volts) : std::nullopt;
}

std::uint32_t EraseWaitMs(int timing_class) {
  if (installed_page_write_ms) {
    return 2 * *installed_page_write_ms;
  }
  return std::max(TableEraseWaitMs(timing_class), kLongestEraseMs);
}

std::uint32_t PageWriteWaitMs(int timing_class) {
  if (installed_page_write_ms) {
    return *installed_page_write_ms;
  }
  return std::max(TablePageWriteWaitMs(timing_class), kLongestPageWriteMs);
}

std::uint32_t LockBitsWaitMs(int) { return kLongestLockBitsMs; }
