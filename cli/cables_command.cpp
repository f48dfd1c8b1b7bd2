#include "cli/cables_command.h"

#include "cables/cable_table.h"
#include "commands/exit_codes.h"

int ListConnectedCables(const CableLookout& lookout, std::ostream& out) {
  ListCables(lookout, out);
  return kExitSuccess;
}

int RunCablesCommand(const CliArguments& /*arguments*/, std::ostream& out, std::ostream& /*err*/,
                     RunEnding& /*ending*/) {
  return ListConnectedCables(CableLookout{}, out);
}
