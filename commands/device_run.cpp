#include "commands/device_run.h"

#include "commands/exit_codes.h"

int DeviceRunEnd::Status() const {
  if (port_failure || !not_kept.empty()) {
    return kExitUsageOrFileError;
  }
  return outcome_status;
}

DeviceRunEnd RunOnCable(const RunCable& cable, Panel& shown, const WorkOnCable& work, RunRecord& record) {
  DeviceRunEnd end;
  if (std::optional<Error> unusable = cable.open()) {
    record.outcome = CommandOutcome::CableUnusable;
    record.message = CableUnusableMessage(*unusable);
    end.outcome_status = Describe(CommandOutcome::CableUnusable).exit_code;
    end.unusable = std::move(unusable);
    return end;
  }
  // Opened, a cable can say what it found (an FTDI device's serial, the
  // clock a bus gives).
  record.cable = cable.describe();
  CableWatchingPanel panel(shown, cable.take_failure ? cable.take_failure : CableWatchingPanel::FailureTaker([] {
    return std::optional<Error>();
  }));
  const std::optional<CommandOutcome> outcome = work(panel, record);
  if (!outcome) {
    end.started = false;
    return end;
  }
  record.outcome = EndingOf(panel, *outcome);
  end.outcome_status = Describe(*record.outcome).exit_code;
  end.port_failure = panel.Failure();
  if (record.outcome == CommandOutcome::CableFailed) {
    record.message = Sentence(*end.port_failure);
  } else {
    record.signature = SignatureReadHex();
  }
  // The command has ended and released the target: what it left is kept
  // even when the trace or the state file cannot be written.
  if (cable.finish) {
    end.not_kept = cable.finish();
  }
  return end;
}
