#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

// What the bash completion completes, read from the command line itself so
// that every option a cable adds completes without editing the script.

// Marks an option (or a command's positional) whose value names a file,
// which the shell completes as one; any other value is left to the user.
// With `extensions` ("ufw|hex"), files of those come first: the others
// only where there are none.
CLI::Option* NamesAFile(CLI::Option* option, const std::string& extensions = {});

// Marks an option whose value names a device node, which the shell
// completes from the character devices alone (and the folders along a path
// typed), never from the files beside them.
CLI::Option* NamesADevice(CLI::Option* option);

// Whether NamesAFile or NamesADevice marked `option`: its value is a path.
bool ValueNamesAFile(const CLI::Option& option);

// Marks an option whose value the shell completes from `values`, asked for
// each time it completes (the ports there are then, say); a value that ends
// in '=' or ':' is one the user goes on typing. Files still come where none
// of them fits an option that names a file, devices one that names a
// device.
CLI::Option* OffersValues(CLI::Option* option, std::function<std::vector<std::string>()> values);

// The words of `app`, a list a line, its name first:
//   commands NAME...                 the commands
//   file-commands NAME...            those whose argument names a file
//   options NAME...                  the program's options shown in the help
//   file-value-options NAME...       options, of the program or a command,
//   device-value-options NAME...     whose value is a file, a device node,
//   other-value-options NAME...      or another value
//   command-options COMMAND NAME...  a command's own options, if any
//   file-extensions COMMAND EXT...   the files its argument names first
//   values OPTION VALUE...           what OffersValues offers for it, under
//                                    each of its names
// An option whose value comes only after '=' ("--simulate[=STATE]") is
// offered as NAME and NAME=, and takes its value as NAME=.
std::string CompletionWords(CLI::App& app);

// A hidden --completion-words that writes CompletionWords(app) to `out` and
// ends the run as --help does.
void AddCompletionWordsFlag(CLI::App& app, std::ostream& out);
