#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/cable_watching_panel.h"
#include "commands/command_outcome.h"
#include "commands/panel.h"
#include "commands/run_record.h"
#include "platform/error.h"

// The cable a device command runs on, as the front end holds it: functions,
// so that the commands need no cable of their own.
struct RunCable {
  // Opens the cable for the command, or says why the one opened at start
  // cannot be used: the Error when it cannot, nothing when it can.
  std::function<std::optional<Error>()> open;
  // The cable as the report names it, once open.
  std::function<std::string()> describe;
  // The port's first failure since it was last asked (TakePortFailure).
  std::function<std::optional<Error>()> take_failure;
  // Once the command has ended: the cable's outputs kept (the simulated
  // chip's state, the trace), each failure given. Not set for a cable that
  // stays open for more commands.
  std::function<std::vector<Error>()> finish = {};
};

// The work on the device: its outcome, or nothing when it did not start
// (the user declined to program a file with checksum faults). What else
// the report keeps (pages written) it notes itself.
using WorkOnCable =
    std::function<std::optional<CommandOutcome>(CableWatchingPanel& panel, RunRecord& record)>;

// How a run on the device ended besides what `record` keeps.
struct DeviceRunEnd {
  bool started = true;  // false: the work did not start, nothing to report
  // Why the cable could not be used; then nothing reached the device.
  std::optional<Error> unusable;
  // The access the port failed at during the command; whatever the
  // outcome, the cause of the run's end.
  std::optional<Error> port_failure;
  // What keeping the cable's outputs failed at.
  std::vector<Error> not_kept;
  int outcome_status = 0;  // the outcome's exit code

  // kavro-cli's exit status for it: the outcome's, or 2 for a cable that
  // could not be used, failed, or whose outputs were not kept.
  int Status() const;
};

// One device command on the cable, for every front end: opens the cable,
// runs `work` on `shown` with the cable's failures in view, and fills
// `record` with the cable, the outcome (the cable's failure in place of
// what the command seemed to find), the signature read, and the message of
// a cable that could not be used or failed. The front end shows `shown`'s
// outcomes; the run's own errors (the end's) it shows after them.
DeviceRunEnd RunOnCable(const RunCable& cable, Panel& shown, const WorkOnCable& work, RunRecord& record);
