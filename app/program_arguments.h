#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line/configuration_file.h"
#include "window_model/window_arguments.h"

// What the window program's command line asks for: its own arguments,
// and Qt's options for the application object.
struct ProgramArguments : WindowArguments {
  std::vector<std::string> qt_options;

  bool operator==(const ProgramArguments&) const = default;
};

// The arguments, or how the program ends without a window: 0 after the
// help or the version on `out`, 2 after a usage error on `err`.
struct ProgramParse {
  std::optional<ProgramArguments> arguments;
  int exit_status = 0;
};

// `arguments` without the program's name; the configuration file is looked
// for in `places` (none by default: only --config names one), and its lines
// of kavro-cli's own options are left to it. Needs no display: it runs
// before the application object exists.
ProgramParse ParseProgramArguments(const std::vector<std::string>& arguments, std::ostream& out,
                                   std::ostream& err, const ConfigurationPlaces& places = {});
