#pragma once

#include <string>

#include "commands/command_outcome.h"
#include "commands/panel.h"

// The checks that only read the target. Each shows one message before it
// releases the target; `port_error` is the reason the cable is unusable,
// empty when it is usable. None of them touches a lamp.

// Finds the target and names it from its signature (left in SignatureBytes).
CommandOutcome CheckDevice(Panel& panel, const std::string& port_error);
// Tests that the whole flash reads 0xFF.
CommandOutcome BlankCheck(Panel& panel, const std::string& port_error);
// Compares the flash with FlashImage, then the EEPROM with EepromImage.
CommandOutcome VerifyDevice(Panel& panel, const std::string& port_error);
