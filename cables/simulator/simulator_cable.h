#pragma once

#include <string>

#include "cables/cable_entry.h"
#include "cables/simulator/simulator_faults.h"

// What --simulate and its options set.
struct SimulatedChip {
  std::string state_path;  // empty: a fresh chip, not kept
  SimulatorFaults faults;

  bool operator==(const SimulatedChip&) const = default;
};

inline SimulatedChip& SimulatorSettings(CableOptions& options) {
  return options.settings.Get<SimulatedChip>();
}
inline const SimulatedChip& SimulatorSettings(const CableOptions& options) {
  return options.settings.Get<SimulatedChip>();
}

// A simulated ATmega103: --simulate[=STATE], with --simulate-fault and
// --simulate-busy. It is locked through a lock file beside the file its
// state really is (STATE.lock, symbolic links followed) and through the
// state file itself, which its hard links share.
const CableEntry& SimulatorCable();
