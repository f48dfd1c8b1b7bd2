#pragma once

#include "cables/cable_entry.h"

// The parallel port's registers through the InpOut driver's DLL, the
// default on Windows.
const CableEntry& InpOutCable();
