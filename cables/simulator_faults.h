#pragma once

#include <optional>
#include <string>

#include "cables/cable_options.h"

class SimulatedTarget;

// The faults a user can give the simulated chip, from their command-line
// texts. Each parser adds to what is there and returns the problem with the
// text, a clause that follows the option's name ("takes 0 or 1, not '2'").

// absent | signature=XXXXXX | unplug-after=N | stuck-miso=0|1
std::optional<std::string> ParseSimulatorFault(const std::string& text, SimulatorFaults& faults);

// page=MS,erase=MS,lock=MS, any of them in any order; the others keep the
// chip's own times.
std::optional<std::string> ParseBusyTimes(const std::string& text, SimulatorFaults& faults);

// Sets the chip up to misbehave as asked, before the first access.
void ApplySimulatorFaults(const SimulatorFaults& faults, SimulatedTarget& target);

// "absent, signature 1E 96 01, ...", or empty for a chip that works.
std::string DescribeSimulatorFaults(const SimulatorFaults& faults);
