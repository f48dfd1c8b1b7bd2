#pragma once

#include <cstdint>

// The cable as the port sees it: the two registers of the first parallel
// port that the programmer uses, and which of their bits carry the target's
// lines. Every backend maps these onto whatever it really drives.
inline constexpr std::uint16_t kDataRegister = 0x378;
inline constexpr std::uint16_t kStatusRegister = 0x379;

// Data register bits (DB25 pins 6, 7 and 8). /RES set lets the target run.
inline constexpr std::uint8_t kResetLine = 0x10;
inline constexpr std::uint8_t kMosiLine = 0x20;
inline constexpr std::uint8_t kClockLine = 0x40;

// Status register bit (DB25 pin 10, the acknowledge input): MISO, not inverted.
inline constexpr std::uint8_t kMisoBit = 0x40;
