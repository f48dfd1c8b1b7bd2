#pragma once

#include <ostream>
#include <string>
#include <vector>

// The whole of kavro-cli: picks the command named by the first argument and
// runs it with the rest. Returns the exit status.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
