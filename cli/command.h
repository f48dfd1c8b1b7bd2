#pragma once

#include <ostream>

#include "cli/cli_command_line.h"

// A kavro-cli command: the result text on `out`, errors on `err`, the exit
// status back.
using CommandFunction = int (*)(const CliArguments& arguments, std::ostream& out, std::ostream& err);
