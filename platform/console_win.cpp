#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/file_descriptor.h"
#include "platform/win32_file.h"

// The narrow argv is in the ANSI code page, which cannot hold every file
// name: the arguments are taken from the wide command line instead.
std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  LPWSTR* const wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) {
    arguments.push_back(Utf8Text(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

// The progress bar redraws itself with escape sequences, which a console
// understands only once asked to; one that cannot gets no bar.
bool ErrorStreamIsTerminal() {
  const HANDLE error_stream = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return GetConsoleMode(error_stream, &mode) &&
         SetConsoleMode(error_stream, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// A console has no TERM of its own: only one set to dumb says no.
bool ErrorTerminalRedraws() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

namespace {

bool IsConsole(DWORD stream) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

bool InputStreamIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool OutputStreamIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

bool InputStreamIsClosed() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input == nullptr || input == INVALID_HANDLE_VALUE;
}

// Windows has no path for a process's own standard streams.
std::string StandardInputPath() { return {}; }

std::string StandardOutputPath() { return {}; }

void MakeStandardOutputBinary() { _setmode(kStandardOutput, _O_BINARY); }
