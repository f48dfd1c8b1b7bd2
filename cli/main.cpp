#include <ostream>

#include "cli/run_cli.h"
#include "cli/run_ending.h"
#include "platform/console.h"
#include "platform/descriptor_output.h"
#include "platform/file_descriptor.h"
#include "platform/interruption.h"
#include "platform/standard_streams.h"

int main(int argc, char** argv) {
  HoldClosedStandardStreams();
  CatchInterruptions();
  DescriptorOutput standard_output(kStandardOutput);
  DescriptorOutput standard_error(kStandardError);
  std::ostream out(&standard_output);
  // Unbuffered, as std::cerr: progress and notes show as they come.
  std::ostream err(&standard_error);
  err << std::unitbuf;
  // An output that failed fails the run, once the command has ended; the
  // reason goes to stderr while stderr still takes it.
  RunEnding ending(&standard_output, &standard_error);
  const int command_status =
      RunCli(ProgramArguments(argc, argv), out, err, ConfigurationPlacesHere(), &ending);
  // Everything is released and saved by now: a command that a signal
  // stopped dies of it, so that the shell sees what stopped it.
  const RunEnding::Exit exit = ending.Final(command_status, err);
  if (exit.signal_number != 0) {
    DieOfInterruption(exit.signal_number);
  }
  return exit.status;
}
