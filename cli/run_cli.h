#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/run_ending.h"
#include "command_line/configuration_file.h"

// The whole of kavro-cli: picks the command named by the first argument and
// runs it with the rest, with the configuration file of `places` (none by
// default). Returns the command's status; `ending` (by default one of
// outputs in memory) says how the run ends after it, and is what a report
// line records.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           const ConfigurationPlaces& places = {}, RunEnding* ending = nullptr);

// The signal to die of once the command has returned `status`, or 0. A
// command that ran to its end, in success or in a failure it found, is
// reported by its status even when a signal came meanwhile (during the lock
// confirmation of an upgrade, say); what a signal stopped dies of it, as the
// shell expects.
int SignalToDieOf(int status);
