#pragma once

#include <string>

#include "cables/cable_entry.h"
#include "cables/ppdev_backend.h"

// What --port sets.
struct PpdevPort {
  std::string path = kDefaultPpdevPath;

  bool operator==(const PpdevPort&) const = default;
};

inline PpdevPort& PpdevSettings(CableOptions& options) {
  return options.settings.Get<PpdevPort>();
}
inline const PpdevPort& PpdevSettings(const CableOptions& options) {
  return options.settings.Get<PpdevPort>();
}

// The parallel port through the kernel's driver (ppdev): --port DEVICE, the
// default on Linux.
const CableEntry& PpdevCable();

// A port that was open and failed in use, writing its data register or
// reading its status register: the device went away, or the adapter did.
Error PpdevFailureInUse(const std::string& path, bool writing, int error_number);
