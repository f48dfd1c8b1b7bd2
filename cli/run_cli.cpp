#include "cli/run_cli.h"

#include "cli/cables_command.h"
#include "cli/command.h"
#include "cli/device_subcommands.h"
#include "cli/info_command.h"
#include "commands/exit_codes.h"
#include "platform/interruption.h"

namespace {

CommandFunction CommandFor(CliCommand command) {
  switch (command) {
    case CliCommand::Upgrade:
      return RunUpgradeCommand;
    case CliCommand::Verify:
      return RunVerifyCommand;
    case CliCommand::BlankCheck:
      return RunBlankCheckCommand;
    case CliCommand::Check:
      return RunCheckCommand;
    case CliCommand::Info:
      return RunInfoCommand;
    case CliCommand::Read:
      return RunReadCommand;
    case CliCommand::Cables:
      return RunCablesCommand;
  }
  return RunCheckCommand;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           const ConfigurationPlaces& places, RunEnding* ending) {
  const CliParse parse = ParseCliArguments(arguments, out, err, places);
  if (!parse.arguments) {
    return parse.exit_status;
  }
  if (parse.arguments->verbosity == Verbosity::Verbose && !parse.arguments->configuration_file.empty()) {
    err << "Configuration file: " << parse.arguments->configuration_file << '\n';
  }
  RunEnding in_memory;
  return CommandFor(parse.arguments->command)(*parse.arguments, out, err,
                                              ending != nullptr ? *ending : in_memory);
}

int SignalToDieOf(int status) {
  if (status == kExitSuccess || status == kExitDeviceOrCheckFailed) {
    return 0;
  }
  return InterruptingSignal();
}
