#pragma once

#include "cables/cable_options.h"
#include "cables/cable_table.h"

namespace CLI {
class App;
}  // namespace CLI

// Adds the options that choose and shape the cable to a program's command
// line, the same in both programs, and fills `options` as they are parsed
// (`options` must outlive the parse): each cable's of the table, then
// --trace FILE, --pace MICROSECONDS and --wait. Choosing more than one
// cable is "Choose one cable: ...", choosing one this system lacks "NAME is
// not available on this system". It takes the app's
// parse_complete_callback. A bad value is a CLI::ValidationError whose
// text, after the option's name, says what the option takes. A cable
// chosen on the command line replaces the configuration file's cable and
// its options (AddConfigurationFile comes first).
void AddCableOptions(CLI::App& app, CableOptions& options, const CableTable& table = Cables());

// "the parallel port /dev/parport0", "a simulated ATmega103 (state file
// chip.bin; faults: absent)", ... for a bench operator.
std::string DescribeCable(const CableOptions& options);

// What a window's caption adds after its own text, so that a simulated
// chip or a USB cable is never taken for the system's parallel port:
// nothing for the default cable as it comes, the cable in a few words
// otherwise ("simulated chip chip.bin", "FTDI FT232R A50285BI").
std::string CableCaption(const CableOptions& options);
