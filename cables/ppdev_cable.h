#pragma once

#include "cables/cable_entry.h"

// The parallel port through the kernel's driver (ppdev): --port DEVICE, the
// default on Linux.
const CableEntry& PpdevCable();
