#include "commands/device_command.h"

#include <chrono>

#include "commands/exit_codes.h"

namespace {

// The run past its record's beginning: its status, or nothing when the
// work did not start.
std::optional<int> RunOnDevice(const DeviceCommand& command, DeviceCommandFrontEnd& front_end,
                               RunRecord& record) {
  if (const std::optional<int> ended = front_end.TakeUpgradeFile(record)) {
    return ended;
  }
  const DeviceRunEnd end = RunOnCable(command.cable, front_end.Shown(), command.work, record);
  if (!end.started) {
    return std::nullopt;
  }
  if (end.unusable) {
    front_end.ShowCableUnusable(*end.unusable);
    return end.Status();
  }
  record.phase_microseconds = front_end.EndShown(record);
  // A port that failed on the way is the cause, whatever the outcome: even
  // a success may have left the lines where the failed access did.
  const std::optional<Error> not_kept = command.keep && end.outcome_status == kExitSuccess && !end.port_failure
                                            ? command.keep()
                                            : std::nullopt;
  int status = end.Status();
  for (const std::optional<Error>& error : {end.port_failure, not_kept}) {
    if (error) {
      front_end.ShowError(*error);
      status = kExitUsageOrFileError;
    }
  }
  for (const Error& error : end.not_kept) {
    front_end.ShowError(error);
  }
  return status;
}

}  // namespace

std::optional<int> RunDeviceCommand(const DeviceCommand& command, DeviceCommandFrontEnd& front_end) {
  if (const std::optional<Error> refused = RefuseOutputs(command.files)) {
    front_end.ShowError(*refused);
    return kExitUsageOrFileError;
  }
  RunRecord record{.time = std::chrono::system_clock::now(),
                   .program = command.program,
                   .command = command.command,
                   .cable = command.cable.describe()};
  const std::optional<int> status = RunOnDevice(command, front_end, record);
  if (!status) {
    return std::nullopt;
  }
  // The line holds the status the program ends with.
  record.exit_status = front_end.EndingStatus(*status, record);
  if (record.message.empty()) {
    record.message = front_end.Message(record);
  }
  if (command.report.empty()) {
    return status;
  }
  if (const std::optional<Error> not_written =
          AppendRunRecord(command.report, record, [&] { front_end.WaitingForReport(); })) {
    front_end.ShowError(*not_written);
    return kExitUsageOrFileError;
  }
  front_end.ReportWritten();
  return status;
}
