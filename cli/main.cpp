#include <ostream>

#include "cli/error_report.h"
#include "cli/run_cli.h"
#include "commands/exit_codes.h"
#include "platform/console.h"
#include "platform/descriptor_output.h"
#include "platform/file_descriptor.h"
#include "platform/interruption.h"

int main(int argc, char** argv) {
  CatchInterruptions();
  DescriptorOutput standard_output(kStandardOutput);
  DescriptorOutput standard_error(kStandardError);
  std::ostream out(&standard_output);
  // Unbuffered, as std::cerr: progress and notes show as they come.
  std::ostream err(&standard_error);
  err << std::unitbuf;
  const int command_status = RunCli(ProgramArguments(argc, argv), out, err, ConfigurationPlacesHere());
  int status = command_status;
  // An output that failed fails the run, once the command has ended; the
  // reason goes to stderr while stderr still takes it.
  if (const std::optional<Error> error = standard_output.Finish()) {
    ReportError(err, *error);
    status = kExitUsageOrFileError;
  }
  if (standard_error.Finish()) {
    status = kExitUsageOrFileError;
  }
  // Everything is released and saved by now: a command that a signal
  // stopped dies of it, so that the shell sees what stopped it.
  if (const int signal_number = SignalToDieOf(command_status)) {
    DieOfInterruption(signal_number);
  }
  return status;
}
