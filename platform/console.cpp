#include "platform/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool ErrorTerminalRedraws() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool InputStreamIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool OutputStreamIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool InputStreamIsClosed() { return fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF; }

std::string StandardInputPath() { return "/dev/stdin"; }

std::string StandardOutputPath() { return "/dev/stdout"; }

void MakeStandardOutputBinary() {}
