#pragma once

#include <string>
#include <vector>

// What a console program was started with: its arguments after the
// program's name, in UTF-8 whatever the system passes them as.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether standard error is a terminal that can show a progress bar drawn
// over itself.
bool ErrorStreamIsTerminal();
