#pragma once

#include <cstdint>
#include <optional>

#include "commands/panel.h"
#include "commands/read_back_difference.h"

// Read the target back and compare, showing progress. They expect the target
// connected and in programming mode, and leave it so. Each stops after the
// first word (flash) or byte (EEPROM) that differs. An interruption stops
// them too: their result then means nothing.

// Flash against `image` (`size` bytes): the first difference, or nothing;
// the gauge ends at 0.
std::optional<ReadBackDifference> FlashDifference(Panel& panel, const std::uint8_t* image, std::uint32_t size);
// The same, true when it found none.
bool RPMC(Panel& panel, const std::uint8_t* image, std::uint32_t size);
// Flash against 0xFF; the gauge stays where it got to.
bool RPMBC(Panel& panel, std::uint32_t size);
// Reads the flash into `image` (`size` bytes); the gauge stays where it got
// to.
void ReadFlash(Panel& panel, std::uint8_t* image, std::uint32_t size);
// EEPROM against `image`: the first difference, or nothing; the gauge stays
// where it got to.
std::optional<ReadBackDifference> EepromDifference(Panel& panel, const std::uint8_t* image, std::uint32_t size);
// The same, true when it found none.
bool REMC(Panel& panel, const std::uint8_t* image, std::uint32_t size);
