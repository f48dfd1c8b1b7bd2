#include "device/waits.h"

std::uint32_t EraseWaitMs(int timing_class) {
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

std::uint32_t PageWriteWaitMs(int timing_class) {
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

std::uint32_t LockBitsWaitMs(int timing_class) { return PageWriteWaitMs(timing_class); }
