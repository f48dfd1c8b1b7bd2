#pragma once

#include <cstdint>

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

// Selects the fixed waits after erase and page writes; completion is never
// polled, so these waits are what makes the writes safe.
inline constexpr int TimingClass = 3;

std::uint32_t EraseWaitMs(int timing_class);
std::uint32_t PageWriteWaitMs(int timing_class);
// The chip programs its lock bits on its own clock; the upgrade releases
// /RES right after, so it must not come before they are done.
std::uint32_t LockBitsWaitMs(int timing_class);
