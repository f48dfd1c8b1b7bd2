#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/error.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// The command-line conventions both programs share, on CLI11.

// A program's command line: -h/--help and --version, the help of
// HelpFormatter with `usage` as its first line, a repeated option taking
// its last value, options after a command as well as before it, and `--`
// ending the options.
std::unique_ptr<CLI::App> MakeCommandLine(const std::string& program, const std::string& version,
                                          const std::string& usage, const std::string& description);

// A command of the program (a CLI11 subcommand). -h and --help after it,
// or before it, show the command's own help, which `example`, a whole
// command line, ends.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     const std::string& example);

// A command `help [COMMAND]` that shows the help of COMMAND on `out`, or the
// program's without one, and ends the run as --help does.
void AddHelpCommand(CLI::App& app, std::ostream& out, const std::string& example);

struct ParsedCommandLine {
  bool shown = false;            // the help or the version went to `out`: the program ends well
  std::optional<Error> problem;  // a usage error: an unknown option or command, a bad value
  std::string configuration_file = {};  // the one read (configuration_file.h); empty: none
};

// Parses `arguments` (without the program's name) into the options' targets,
// then the configuration file where the program has one. An option given '='
// and nothing after it, or whose value would be `--` or another of the
// program's options, is a usage error naming it; one of the file's lines
// also names the file and the line. -h, --help, --version and `help
// [COMMAND]` are shown whatever the other arguments and the file hold.
ParsedCommandLine ParseCommandLine(CLI::App& app, const std::vector<std::string>& arguments,
                                   std::ostream& out);

// The option of the program or of one of its commands that `argument`
// names as a whole: --NAME, --NAME=VALUE or -X; nullptr: none.
const CLI::Option* OurOption(const CLI::App& app, const std::string& argument);

// "kavro-cli: PROBLEM.\nTry 'kavro-cli --help' for more information.\n"
std::string UsageErrorText(const CLI::App& app, const Error& error);
