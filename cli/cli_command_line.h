#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cables/cable_options.h"
#include "cli/flash_file.h"
#include "command_line/configuration_file.h"

// What a run of kavro-cli was asked to do.
enum class CliCommand { Upgrade, Verify, BlankCheck, Check, Info, Read, Cables };

// -q: the result line alone; -v: what a bench operator wants to see as
// well, on stderr. The last of them counts.
enum class Verbosity { Quiet, Normal, Verbose };

struct CliArguments {
  CliCommand command = CliCommand::Check;
  std::string file;   // the upgrade file, or the file `read` writes; "-": standard input or output
  std::string image;  // info --image OUT.bin; empty: none
  FlashFormat format = FlashFormat::IntelHex;  // of the file `read` or `info --image` writes
  bool verify = true;
  bool ignore_checksums = false;
  Verbosity verbosity = Verbosity::Normal;
  CableOptions cable;
  std::string configuration_file;  // the one read; empty: none
  std::string report;  // --report FILE; empty: none

  bool operator==(const CliArguments&) const = default;
};

// "upgrade", "blank-check", ...: the command's name on the command line.
std::string CommandName(CliCommand command);

// The arguments, or how the run ends without a command: 0 after the help
// or the version on `out`, 2 after a usage error on `err`.
struct CliParse {
  std::optional<CliArguments> arguments;
  int exit_status = 0;
};

// `arguments` without the program's name; the configuration file is looked
// for in `places` (none by default: only --config names one).
CliParse ParseCliArguments(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err, const ConfigurationPlaces& places = {});
