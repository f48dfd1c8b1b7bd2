#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cable/cable_options.h"

// What a kavro-cli command is given: the arguments after its name, and the
// cable the device commands use.
struct CommandLine {
  std::vector<std::string> arguments;
  CableOptions cable;
};

// A kavro-cli command: the result text on `out`, errors on `err`, the exit
// status back.
using CommandFunction = int (*)(const CommandLine& line, std::ostream& out, std::ostream& err);
