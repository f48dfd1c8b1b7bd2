#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/device_run.h"
#include "commands/panel.h"
#include "commands/run_record.h"
#include "platform/error.h"
#include "platform/files_in_use.h"

// One device command as a front end asks for it: what the run needs of the
// front end's files, the cable and the work, in the run's own terms.
struct DeviceCommand {
  std::string program;  // as the report names it: "kavro-cli", "kavro-upgrade"
  std::string command;  // "upgrade", "check", ...
  std::string report;   // the report the line is appended to; empty: none
  // The command's files and the cable's, as RefuseOutputs takes them: an
  // output that is another of them is refused before anything is recorded.
  std::vector<FileInUse> files;
  RunCable cable;
  WorkOnCable work;
  // What the command makes of what the chip gave it (the file the flash
  // goes to), once it has succeeded on a cable that failed nothing: the
  // Error of what could not be done, or nothing. Not set: nothing to make.
  std::function<std::optional<Error>()> keep = {};
};

// What a front end does around the run: where the work shows, how the
// run's own errors are said, and how the program ends.
class DeviceCommandFrontEnd {
 public:
  virtual ~DeviceCommandFrontEnd() = default;

  // Takes the upgrade file of a command that loads one and notes it in
  // the record. A status ends the run there, before the cable is opened:
  // nothing may reach the device (the reason shown and kept as the
  // record's message).
  virtual std::optional<int> TakeUpgradeFile(RunRecord& record) = 0;
  // The panel the work shows its progress and outcomes on.
  virtual Panel& Shown() = 0;
  // Once the work has ended on a cable that could be used: what the front
  // end shows of its result besides the panel's outcomes; the time each
  // phase took.
  virtual std::map<Panel::Phase, std::uint64_t> EndShown(const RunRecord& record) = 0;
  virtual void ShowCableUnusable(const Error& error) = 0;
  // An output refused, a failure of the cable, a result not kept, a report
  // not written.
  virtual void ShowError(const Error& error) = 0;
  // The status the program would end with, now that the run's status is
  // `status`: its outputs written out, a signal that stopped the command.
  virtual int EndingStatus(int status, const RunRecord& record) = 0;
  // The report's message for a run that left none of its own.
  virtual std::string Message(const RunRecord& record) = 0;
  // Said when the report's lock is waited for.
  virtual void WaitingForReport() {}
  // The report holds the line: the program ends with the status it says.
  virtual void ReportWritten() {}
};

// Runs `command` for every front end: the outputs refused, the record
// begun, the file taken, the cable opened and the work run on it with the
// cable's failures in view, what the chip gave kept, the errors shown, the
// ending status decided, and the line appended to the report, if there is
// one (a line that cannot be written fails the run). The run's status
// (kavro-cli's exit status before its outputs are written out), or nothing
// when the work did not start (the user declined), which leaves no line.
std::optional<int> RunDeviceCommand(const DeviceCommand& command, DeviceCommandFrontEnd& front_end);
