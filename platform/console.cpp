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

// A closed standard input is held by a write-only null device at start
// (HoldClosedStandardStreams), so both forms count.
bool InputStreamIsClosed() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  return flags == -1 ? errno == EBADF : (flags & O_ACCMODE) == O_WRONLY;
}

std::string StandardInputPath() { return "/dev/stdin"; }

std::string StandardOutputPath() { return "/dev/stdout"; }

void MakeStandardOutputBinary() {}
