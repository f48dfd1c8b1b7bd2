#pragma once

#include "cables/cable_entry.h"

// The parallel port's registers by raw port I/O: --direct-io, on Linux.
const CableEntry& DirectIoCable();

// The hint of a refusal, for a user who is root or is not.
std::string DirectIoHint(int error_number, bool as_root);
