#pragma once

#include <string>

#include "cables/cable_entry.h"
#include "cables/parallel/ppdev_backend.h"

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
