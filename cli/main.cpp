#include <iostream>

#include "cli/run_cli.h"
#include "commands/exit_codes.h"
#include "device/io/console.h"
#include "device/io/descriptor_output.h"
#include "device/io/file_descriptor.h"
#include "device/io/interruption.h"

int main(int argc, char** argv) {
  CatchInterruptions();
  DescriptorOutput standard_output(kStandardOutput);
  std::ostream out(&standard_output);
  const int command_status = RunCli(ProgramArguments(argc, argv), out, std::cerr);
  int status = command_status;
  if (const std::optional<Error> error = standard_output.Finish()) {
    std::cerr << Sentence(*error) << '\n';
    status = kExitUsageOrFileError;
  }
  // Everything is released and saved by now: a command that a signal
  // stopped dies of it, so that the shell sees what stopped it.
  if (const int signal_number = SignalToDieOf(command_status)) {
    DieOfInterruption(signal_number);
  }
  return status;
}
