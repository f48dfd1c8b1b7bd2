#include <chrono>
#include <optional>

#include "commands/cable_watching_panel.h"
#include "commands/command_guard.h"
#include "commands/device_run.h"
#include "commands/exit_codes.h"
#include "commands/read_back.h"
#include "commands/read_back_commands.h"
#include "commands/run_record.h"
#include "commands/upgrade_command.h"
#include "platform/files_in_use.h"
#include "platform/interruption.h"
#include "window_model/view_panel.h"
#include "window_model/window_model.h"

namespace {

// A command that only reads the chip: it writes no page.
WorkOnCable Reading(CommandOutcome (*command)(Panel& panel)) {
  return [command](CableWatchingPanel& panel, RunRecord&) { return command(panel); };
}

}  // namespace

// A device command runs only when no other command is running: the checks
// process pending messages, and a click that arrives then must not start a
// second command on the port or the images. On a cable that could not be
// opened it says so instead of touching the port. A port that failed on
// the way is shown in the error box: after the command's own box where the
// outcome came before the failure, in its place otherwise; a report that
// cannot be written, after that.
void WindowModel::RunDeviceCommand(const char* name, const WorkOnCable& work) {
  CommandGuard guard;
  if (!guard.Entered() || ReportRefused()) {
    return;
  }
  RunRecord record{.time = std::chrono::system_clock::now(),
                   .program = "kavro-upgrade",
                   .command = name,
                   .cable = report_cable_};
  if (!loaded_image_.path.empty()) {
    NoteUpgradeFile(record, loaded_image_.path, loaded_image_.complete);
  }
  const RunCable cable{.open = [this] { return cable_error_; },
                       .describe = [this] { return report_cable_; },
                       .take_failure = cable_failures_};
  ViewPanel shown(view_);
  const DeviceRunEnd end = RunOnCable(cable, shown, work, record);
  if (!end.started) {
    return;
  }
  record.exit_status = end.Status();
  if (end.unusable) {
    ShowCableUnusable(*end.unusable);
    AppendToReport(record);
    return;
  }
  shown.Phases().End();
  record.phase_microseconds = shown.Phases().Ended();
  // A command that a signal stopped ends as kavro-cli's would: with the
  // signal's status, which the window too then dies of.
  if (!end.port_failure && record.outcome == CommandOutcome::Interrupted && InterruptingSignal() != 0) {
    record.exit_status = ExitStatusOfSignal(InterruptingSignal());
  }
  if (record.outcome != CommandOutcome::CableFailed) {
    record.message = shown.Shown().empty() ? Describe(*record.outcome).text : shown.Shown();
  }
  if (end.port_failure) {
    view_.ShowBox(BoxKind::Error, Sentence(*end.port_failure));
  }
  AppendToReport(record);
}

bool WindowModel::ReportRefused() {
  if (report_path_.empty() || loaded_image_.path.empty()) {
    return false;
  }
  const std::string& path = loaded_image_.path;
  const FileInUse file{FileInUse::Use::Input, path, "the upgrade file " + path, {},
                       Error::Kind::OpenUpgradeFile};
  const std::optional<Error> refused = RefuseOutputs({ReportInUse(report_path_), file});
  if (refused) {
    view_.ShowBox(BoxKind::Error, Sentence(*refused));
  }
  return refused.has_value();
}

void WindowModel::AppendToReport(const RunRecord& record) {
  if (report_path_.empty()) {
    return;
  }
  if (const std::optional<Error> not_written = AppendRunRecord(report_path_, record)) {
    view_.ShowBox(BoxKind::Error, Sentence(*not_written));
  }
}

void WindowModel::Programm() {
  RunDeviceCommand("upgrade",
                   [this](CableWatchingPanel& panel, RunRecord& record) -> std::optional<CommandOutcome> {
                     if (!loaded_image_.complete) {
                       panel.ShowOutcome(CommandOutcome::NothingToProgram, {});
                       return CommandOutcome::NothingToProgram;
                     }
                     if (loaded_image_.notes.checksum_faults > 0 && ImageHasDataToProgram() &&
                         !view_.AskQuestion(loaded_image_.ChecksumFaultLine() +
                                            ". Program the device with the file as it stands?")) {
                       return std::nullopt;
                     }
                     const UpgradeReport report = UpgradeDevice(panel);
                     record.pages_written = report.pages_written;
                     return report.outcome;
                   });
}

void WindowModel::CheckDevice() { RunDeviceCommand("check", Reading(::CheckDevice)); }

void WindowModel::BlankCheck() { RunDeviceCommand("blank-check", Reading(::BlankCheck)); }

void WindowModel::Verify() { RunDeviceCommand("verify", Reading(VerifyDevice)); }

bool WindowModel::RPMC(const std::uint8_t* image, std::uint32_t size) {
  ViewPanel panel(view_);
  return ::RPMC(panel, image, size);
}

bool WindowModel::RPMBC(std::uint32_t size) {
  ViewPanel panel(view_);
  return ::RPMBC(panel, size);
}

bool WindowModel::REMC(const std::uint8_t* image, std::uint32_t size) {
  ViewPanel panel(view_);
  return ::REMC(panel, image, size);
}
