#pragma once

#include <cstdint>

#include "device/port_wiring.h"

// Every byte the adapter writes to the data register. While the target is
// programmed each is built on kHeldBase: /RES held, SCK low, MOSI 0, and the
// bits without a wire (0, 1, 2 and 7) set.
inline constexpr std::uint8_t kAllLinesLow = 0x00;
inline constexpr std::uint8_t kHeldBase = 0x87;
inline constexpr std::uint8_t kHeldMosiOne = kHeldBase | kMosiLine;         // 0xA7
inline constexpr std::uint8_t kResetPulseReleased = kHeldBase | kResetLine;  // 0x97
inline constexpr std::uint8_t kReleaseFirstStep = kHeldBase | 0x08;          // 0x8F
inline constexpr std::uint8_t kReleased = kResetLine;                        // 0x10
