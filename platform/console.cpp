#include "platform/console.h"

#include <unistd.h>

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }
