#pragma once

#include <cstdint>

#include "commands/panel.h"

// Read the target back and compare, showing progress. They expect the target
// connected and in programming mode, and leave it so. Each stops after the
// first word (flash) or byte (EEPROM) that differs and returns false. An
// interruption stops them too: their result then means nothing.

// Flash against `image` (`size` bytes); the gauge ends at 0.
bool RPMC(Panel& panel, const std::uint8_t* image, std::uint32_t size);
// Flash against 0xFF; the gauge stays where it got to.
bool RPMBC(Panel& panel, std::uint32_t size);
// Reads the flash into `image` (`size` bytes); the gauge stays where it got
// to.
void ReadFlash(Panel& panel, std::uint8_t* image, std::uint32_t size);
// EEPROM against `image`; the gauge stays where it got to.
bool REMC(Panel& panel, const std::uint8_t* image, std::uint32_t size);
