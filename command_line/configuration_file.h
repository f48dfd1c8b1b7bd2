#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files_in_use.h"

namespace CLI {
class App;
class Option;
class ParseError;
}  // namespace CLI

// The configuration file both programs read: `name = value` lines of the
// program's long options, `name` alone for a flag given bare, `#`
// comments, values in quotes as they stand. It is read after the command
// line, and what the command line gives wins; relative paths in it are
// taken from its own folder.

// Where a program looks for its file when none is named: the user's, then
// the system's. The first of them that is there in any form (a link to
// nothing included) is read, alone.
struct ConfigurationPlaces {
  std::string user_file;    // empty: none
  std::string system_file;  // empty: none
};

// $XDG_CONFIG_HOME/kavro-upgrade/kavro.conf, or $HOME/.config/... where
// XDG_CONFIG_HOME is unset or empty (none without HOME either); then
// kavro.conf in `system_folder`.
ConfigurationPlaces ConfigurationPlacesFor(const char* xdg_config_home, const char* home,
                                           const std::string& system_folder);

// Windows': %APPDATA%\kavro-upgrade\kavro.conf, then
// %ProgramData%\kavro-upgrade\kavro.conf, each none where its folder is
// unset or empty.
ConfigurationPlaces WindowsConfigurationPlacesFor(const std::optional<std::string>& app_data,
                                                  const std::optional<std::string>& program_data);

// As this process's environment gives them: on Linux with
// /etc/kavro-upgrade, on Windows those of WindowsConfigurationPlacesFor.
ConfigurationPlaces ConfigurationPlacesHere();

// Adds --config FILE (read FILE instead) and --no-config (read none) to the
// program's command line, and the file's reading: a file named or found
// that cannot be read is an error, and reading never waits on a pipe that
// nothing writes to or reads more than a few hundred KiB. Lines of `other_programs_options` (the long names of
// options only the other program has) are left to it.
void AddConfigurationFile(CLI::App& app, const ConfigurationPlaces& places,
                          const std::vector<std::string>& other_programs_options = {});

// The file's line for `member` is left out when the command line gives any
// of `replacers` (-q for -v, another cable for a cable's options). Needs
// AddConfigurationFile first.
void ReplacedOnTheCommandLine(CLI::App& app, const CLI::Option* member,
                              const std::vector<const CLI::Option*>& replacers);

// The file that the parse read, or is reading; empty: none.
std::string ConfigurationFileRead(const CLI::App& app);

// "FILE line N" where `error` came from a line of the file.
std::optional<std::string> ConfigurationLineOf(const CLI::App& app, const CLI::ParseError& error);

// "FILE lines N, M" where all the options named ("--simulate") came from
// lines of the file.
std::optional<std::string> ConfigurationLinesOf(const CLI::App& app, const std::vector<std::string>& option_names);

// Why the file named, or the first found, cannot be read (after the
// parse's CLI::FileError).
Error UnreadableConfigurationFile(const CLI::App& app);

// The configuration file that was read, among a program's files: no output
// may be it, or the next run would find no configuration.
FileInUse ConfigurationFileInUse(const std::string& path);
