#pragma once

#include <ostream>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

// What the bash completion completes, read from the command line itself so
// that every option a cable adds completes without editing the script.

// Marks an option (or a command's positional) whose value names a file,
// which the shell completes as one; any other value is left to the user.
CLI::Option* NamesAFile(CLI::Option* option);

// The words of `app`, a list a line, its name first:
//   commands NAME...                 the commands
//   file-commands NAME...            those whose argument names a file
//   options NAME...                  the program's options shown in the help
//   file-value-options NAME...       options, of the program or a command,
//   other-value-options NAME...      whose value is a file, or another value
//   command-options COMMAND NAME...  a command's own options, if any
// An option whose value comes only after '=' ("--simulate[=STATE]") is
// offered as NAME and NAME=, and takes its value as NAME=.
std::string CompletionWords(const CLI::App& app);

// A hidden --completion-words that writes CompletionWords(app) to `out` and
// ends the run as --help does.
void AddCompletionWordsFlag(CLI::App& app, std::ostream& out);
