#pragma once

#include "commands/command_outcome.h"
#include "commands/panel.h"

// The checks that only read the target, on a cable that has been opened.
// Each shows its outcome before it releases the target. None of them
// touches a lamp. The blank check and verify refuse a read-protected chip,
// and end by reading the signature again: a chip that no longer answers is
// the lost target, whatever the comparison said.

// Finds the target and names it from its signature (left in SignatureBytes).
CommandOutcome CheckDevice(Panel& panel);
// Tests that the whole flash reads 0xFF.
CommandOutcome BlankCheck(Panel& panel);
// Compares the flash with FlashImage, then the EEPROM with EepromImage.
CommandOutcome VerifyDevice(Panel& panel);
// Reads the whole flash into FlashImage. Like the upgrade, it shows nothing
// when it succeeds (FlashRead): what was read is for the caller to keep.
// Whatever else it ends in (an interruption is shown as Interrupted),
// FlashImage is not what the chip holds.
CommandOutcome ReadDevice(Panel& panel);
