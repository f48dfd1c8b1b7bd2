#pragma once

#include <cstdint>

// The first byte a comparison found to differ: its address in the memory
// compared, the byte expected there (the image's) and the one the chip
// holds.
struct ReadBackDifference {
  std::uint32_t address;
  std::uint8_t expected;
  std::uint8_t held;

  bool operator==(const ReadBackDifference&) const = default;
};
