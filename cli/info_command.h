#pragma once

#include <ostream>

#include "cli/command.h"

// kavro-cli info FILE [--image OUT.bin]: loads FILE into a fresh FlashImage
// as the Load command does and prints its summary; with --image writes the
// image, also the partly filled one a bad record leaves.
int RunInfoCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                   RunEnding& ending);
