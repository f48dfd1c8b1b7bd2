#pragma once

#include "sim/busy_operation.h"

// The simulated chip busy for as long as the chip's published maximums
// allow, so that a run must wait as long as the hardware may need.
inline constexpr BusyTimes kPublishedMaximums{.erase_ms = 112, .flash_ms = 56, .eeprom_ms = 9, .lock_ms = 9};
