#pragma once

#include "cables/cable_entry.h"

// A simulated ATmega103: --simulate[=STATE], with --simulate-fault and
// --simulate-busy. It is locked through a lock file beside the file its
// state really is (STATE.lock, symbolic links followed) and through the
// state file itself, which its hard links share.
const CableEntry& SimulatorCable();
