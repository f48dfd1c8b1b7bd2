#pragma once

#include <optional>
#include <ostream>

#include "platform/descriptor_output.h"
#include "platform/error.h"

// How a run of kavro-cli ends once its command has returned: standard
// output and standard error written out, then the exit status, or the
// signal to die of. A device command's report line holds that status, so
// it is decided before the line is written; once the line is written, the
// run ends with what it says, whatever comes after.
class RunEnding {
 public:
  struct Exit {
    int status;
    int signal_number;  // the signal to die of (then `status` is 128 + it), or 0
  };

  // Over the program's own outputs; without them (streams in memory, as
  // the tests give) nothing fails to be written.
  RunEnding(DescriptorOutput* output, DescriptorOutput* error) : output_(output), error_(error) {}
  RunEnding() = default;

  // The end of a run whose command returned `command_status`, as it stands
  // now: a signal that stopped the command, then an output that failed (2).
  // The outputs are written out first; standard output's failure is said
  // on `err`, once.
  Exit Now(int command_status, std::ostream& err);
  // The Error standard output failed with, once Now has written it out.
  const std::optional<Error>& OutputError() const { return output_error_; }
  // From now on the run ends with `exit`.
  void Keep(Exit exit) { kept_ = exit; }
  // The end the run comes to: the one kept, or Now.
  Exit Final(int command_status, std::ostream& err);

 private:
  DescriptorOutput* output_ = nullptr;
  DescriptorOutput* error_ = nullptr;
  std::optional<Error> output_error_;
  std::optional<Exit> kept_;
};
