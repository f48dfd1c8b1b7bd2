#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files_in_use.h"

namespace CLI {
class App;
class Option;
class ParseError;
}  // namespace CLI

// The configuration file both programs read, through CLI11's own reader:
// `name = value` lines of the program's long options, `name` alone for a
// flag given bare, `#` comments. It is read after the command line, and
// what the command line gives wins.

// Where a program looks for its file when none is named: the user's, then
// the system's. The first of them that exists is read, alone.
struct ConfigurationPlaces {
  std::string user_file;    // empty: none
  std::string system_file;  // empty: none
};

// $XDG_CONFIG_HOME/kavro-upgrade/kavro.conf, or $HOME/.config/... where
// XDG_CONFIG_HOME is unset or empty (none without HOME either); then
// kavro.conf in `system_folder`.
ConfigurationPlaces ConfigurationPlacesFor(const char* xdg_config_home, const char* home,
                                           const std::string& system_folder);

// As this process's environment gives them, with /etc/kavro-upgrade.
ConfigurationPlaces ConfigurationPlacesHere();

// Adds --config FILE (read FILE instead; one that cannot be read is an
// error) and --no-config (read none) to the program's command line, and the
// file's reading. Lines of `other_programs_options` (the long names of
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

// Why the file named, or the first found, cannot be read.
std::string UnreadableConfigurationFile(const CLI::App& app);

// The configuration file that was read, among a program's files: no output
// may be it, or the next run would find no configuration.
FileInUse ConfigurationFileInUse(const std::string& path);
