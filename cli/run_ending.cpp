#include "cli/run_ending.h"

#include "cli/error_report.h"
#include "cli/run_cli.h"
#include "commands/exit_codes.h"

RunEnding::Exit RunEnding::Now(int command_status, std::ostream& err) {
  if (output_ != nullptr && !output_error_) {
    output_error_ = output_->Finish();
    if (output_error_) {
      ReportError(err, *output_error_);
    }
  }
  const bool error_failed = error_ != nullptr && error_->Finish().has_value();
  if (const int signal_number = SignalToDieOf(command_status)) {
    return {ExitStatusOfSignal(signal_number), signal_number};
  }
  return {output_error_ || error_failed ? kExitUsageOrFileError : command_status, 0};
}

RunEnding::Exit RunEnding::Final(int command_status, std::ostream& err) {
  return kept_ ? *kept_ : Now(command_status, err);
}
