#pragma once

#include "cable/cable_options.h"

namespace CLI {
class App;
}  // namespace CLI

// Adds the options that choose and shape the cable to a program's command
// line, the same in both programs, and fills `options` as they are parsed
// (`options` must outlive the parse):
//   --port DEVICE | --direct-io | --simulate[=STATE], --trace FILE,
//   --pace MICROSECONDS, and with --simulate, --simulate-fault FAULT (more
//   than once) and --simulate-busy page=MS,erase=MS,lock=MS.
// It takes the app's parse_complete_callback. A bad value is a
// CLI::ValidationError whose text, after the option's
// name, says what the option takes.
void AddCableOptions(CLI::App& app, CableOptions& options);

// "the parallel port /dev/parport0", "a simulated ATmega103 (state file
// chip.bin; faults: absent)", ... for a bench operator.
std::string DescribeCable(const CableOptions& options);
