#include "device/waits.h"

#include <algorithm>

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

}  // namespace

std::uint32_t EraseWaitMs(int timing_class) {
  return std::max(TableEraseWaitMs(timing_class), kLongestEraseMs);
}

std::uint32_t PageWriteWaitMs(int timing_class) {
  return std::max(TablePageWriteWaitMs(timing_class), kLongestPageWriteMs);
}

std::uint32_t LockBitsWaitMs(int) { return kLongestLockBitsMs; }
