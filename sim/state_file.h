#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/error.h"
#include "sim/chip_memories.h"

// The simulated chip's memories on disk: raw bytes, flash (131072), then
// EEPROM (4096), then the lock byte (0xFF when no lock bit is programmed).
inline constexpr std::size_t kStateFileBytes = kChipFlashBytes + kChipEepromBytes + 1;

// A missing file reads as an erased chip. Any other failure leaves
// `memories` untouched and is returned.
std::optional<Error> ReadStateFile(const std::string& path, ChipMemories& memories);

// Writes a temporary file next to `path` and renames it over `path`, so an
// interrupted save leaves the old file whole.
std::optional<Error> WriteStateFile(const std::string& path, const ChipMemories& memories);
