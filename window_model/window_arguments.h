#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cables/cable_options.h"
#include "command_line/configuration_file.h"

// What the window program's own command line asks for, whichever toolkit
// draws the window: the cable, the report and the configuration file.
struct WindowArguments {
  CableOptions cable;
  std::string report;              // --report FILE; empty: none
  std::string configuration_file;  // the one read; empty: none

  bool operator==(const WindowArguments&) const = default;
};

// The arguments, or how the program ends without a window: 0 after the
// help or the version on `out`, 2 after a usage error on `err`.
struct WindowArgumentsParse {
  std::optional<WindowArguments> arguments;
  int exit_status = 0;
};

// What the help says of the program as this system starts it: its usage
// line, and what follows the options (empty: nothing).
struct WindowHelp {
  std::string usage;
  std::string footer;
};

// `arguments` without the program's name and without the toolkit's own
// options; the configuration file is looked for in `places` (none by
// default: only --config names one), and its lines of kavro-cli's own
// options are left to it. Needs no display: it runs before any window.
WindowArgumentsParse ParseWindowArguments(const std::vector<std::string>& arguments, const WindowHelp& help,
                                          std::ostream& out, std::ostream& err,
                                          const ConfigurationPlaces& places = {});
