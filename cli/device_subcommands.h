#pragma once

#include <ostream>

#include "cli/command.h"

// The kavro-cli commands that work on the target through the chosen cable.
// Each prints the text the window would show on `out` and exits as the
// outcome table says.

// upgrade FILE [--verify | --no-verify] [--ignore-checksums]
int RunUpgradeCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                      RunEnding& ending);
// verify FILE
int RunVerifyCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                     RunEnding& ending);
// blank-check
int RunBlankCheckCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                         RunEnding& ending);
// check
int RunCheckCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                    RunEnding& ending);
// read FILE: the whole flash into FILE, which is written only when the read
// succeeded
int RunReadCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                   RunEnding& ending);
