#pragma once

#include <ostream>

#include "cables/cable_entry.h"
#include "cli/command.h"

// kavro-cli cables: what each cable of this system finds on the machine,
// found where `lookout` says. It opens nothing for longer than a look, and
// ends well whatever it found.
int ListConnectedCables(const CableLookout& lookout, std::ostream& out);

// The command, looking in /dev.
int RunCablesCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                     RunEnding& ending);
