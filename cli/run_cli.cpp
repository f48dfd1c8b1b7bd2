#include "cli/run_cli.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/command.h"
#include "cli/exit_codes.h"
#include "cli/info_command.h"
#include "cli/usage.h"

namespace {

struct NamedCommand {
  std::string_view name;
  CommandFunction run;
};

constexpr std::array kCommands = {
    NamedCommand{"info", RunInfoCommand},
};

bool IsHelp(std::string_view argument) { return argument == "-h" || argument == "--help"; }

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  if (arguments.empty()) {
    return UsageError(err, "no command given");
  }
  if (std::any_of(arguments.begin(), arguments.end(), IsHelp)) {
    PrintUsage(out);
    return kExitSuccess;
  }
  const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const NamedCommand& c) { return c.name == arguments[0]; });
  if (command == kCommands.end()) {
    return UsageError(err, "unknown command '" + arguments[0] + "'");
  }
  return command->run({arguments.begin() + 1, arguments.end()}, out, err);
}
