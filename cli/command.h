#pragma once

#include <ostream>

#include "cli/cli_command_line.h"
#include "cli/run_ending.h"

// A kavro-cli command: the result text on `out`, errors on `err`, the exit
// status back; `ending` says how the run ends after it, for its report.
using CommandFunction = int (*)(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                                RunEnding& ending);
