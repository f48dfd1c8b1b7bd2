#pragma once

#include "device/installation.h"
#include "sim/simulated_target.h"

// The chip that an opened simulator cable installed as the port, where no
// trace or pacing stands around it: the Cable itself knows no simulator.
inline SimulatedTarget& InstalledSimulator() {
  return dynamic_cast<SimulatedTarget&>(InstalledPortBackend());
}
