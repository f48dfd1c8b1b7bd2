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
  int status = RunCli(ProgramArguments(argc, argv), out, std::cerr);
  if (const std::optional<Error> error = standard_output.Finish()) {
    std::cerr << Sentence(*error) << '\n';
    status = kExitUsageOrFileError;
  }
  // Everything is released and saved by now: die of the signal, so that
  // the shell sees what stopped the command.
  if (const int signal_number = InterruptingSignal()) {
    DieOfInterruption(signal_number);
  }
  return status;
}
