#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cable/cable_options.h"
#include "device/io/error.h"

// What the program's command line asks for: the cable, the help or the
// version.
struct ProgramArguments {
  CableOptions cable;
  bool help = false;     // --help anywhere: show the help, whatever else is there
  bool version = false;  // --version anywhere: show the version
  std::optional<Error> error;  // set when the arguments made no sense
};

// `args` without the program's name. Qt's own options (-platform ...) are
// errors here: take them out first.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

std::string UsageText(const std::string& program_name);
