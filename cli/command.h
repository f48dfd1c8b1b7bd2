#pragma once

#include <ostream>
#include <string>
#include <vector>

// A kavro-cli command: the arguments after its name in, the result text on
// `out`, errors on `err`, the exit status back.
using CommandFunction = int (*)(const std::vector<std::string>& arguments, std::ostream& out,
                                std::ostream& err);
