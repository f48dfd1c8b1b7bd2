#include "cli/run_cli.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/command.h"
#include "cli/device_subcommands.h"
#include "cli/info_command.h"
#include "cli/usage.h"
#include "commands/exit_codes.h"

namespace {

struct NamedCommand {
  std::string_view name;
  CommandFunction run;
};

constexpr std::array kCommands = {
    NamedCommand{"upgrade", RunUpgradeCommand},   NamedCommand{"verify", RunVerifyCommand},
    NamedCommand{"blank-check", RunBlankCheckCommand}, NamedCommand{"check", RunCheckCommand},
    NamedCommand{"info", RunInfoCommand},
};

bool IsHelp(std::string_view argument) { return argument == "-h" || argument == "--help"; }

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (std::any_of(arguments.begin(), arguments.end(), IsHelp)) {
    PrintUsage(out);
    return kExitSuccess;
  }
  if (std::find(arguments.begin(), arguments.end(), "--version") != arguments.end()) {
    PrintVersion(out);
    return kExitSuccess;
  }
  const CableArguments cable = ParseCableArguments(arguments);
  if (cable.error) {
    return UsageError(err, *cable.error);
  }
  if (cable.rest.empty()) {
    return UsageError(err, Error::Usage("no command given"));
  }
  const std::string& name = cable.rest.front();
  const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const NamedCommand& c) { return c.name == name; });
  if (command == kCommands.end()) {
    return UsageError(err, Error::Usage("unknown command '" + name + "'"));
  }
  const CommandLine line{{cable.rest.begin() + 1, cable.rest.end()}, cable.options};
  return command->run(line, out, err);
}
