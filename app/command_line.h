#pragma once

#include <string>
#include <vector>

#include "cable/cable_options.h"

// What the program's command line asks for: the cable, or the help.
struct ProgramArguments {
  CableOptions cable;
  bool help = false;  // --help anywhere: show the help, whatever else is there
  std::string error;  // empty when the arguments made sense
};

// `args` without the program's name. Qt's own options (-platform ...) are
// errors here: take them out first.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

std::string UsageText(const std::string& program_name);
