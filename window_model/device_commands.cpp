#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/cable_watching_panel.h"
#include "commands/command_guard.h"
#include "commands/device_command.h"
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

// The window's side of a device command: the work on the window's gauge,
// lamp and boxes, the run's own errors in the error box.
class WindowFrontEnd final : public DeviceCommandFrontEnd {
 public:
  WindowFrontEnd(WindowView& view, const LoadedImage& loaded_image)
      : view_(view), loaded_image_(loaded_image), shown_(view) {}

  // The file was loaded by the Load command, before.
  std::optional<int> TakeUpgradeFile(RunRecord& record) override {
    if (!loaded_image_.path.empty()) {
      NoteUpgradeFile(record, loaded_image_.path, loaded_image_.complete);
    }
    return std::nullopt;
  }

  Panel& Shown() override { return shown_; }
  std::map<Panel::Phase, std::uint64_t> EndShown(const RunRecord&) override {
    shown_.Phases().End();
    return shown_.Phases().Ended();
  }
  void ShowCableUnusable(const Error& error) override { ShowCableUnusableBox(view_, error); }
  void ShowError(const Error& error) override { view_.ShowBox(BoxKind::Error, Sentence(error)); }
  // A command that a signal stopped ends as kavro-cli's would: with the
  // signal's status, which the window too then dies of.
  int EndingStatus(int status, const RunRecord& record) override {
    if (status != kExitUsageOrFileError && record.outcome == CommandOutcome::Interrupted &&
        InterruptingSignal() != 0) {
      return ExitStatusOfSignal(InterruptingSignal());
    }
    return status;
  }
  std::string Message(const RunRecord& record) override {
    if (!shown_.Shown().empty() || !record.outcome) {
      return shown_.Shown();
    }
    return Describe(*record.outcome).text;
  }

 private:
  WindowView& view_;
  const LoadedImage& loaded_image_;
  ViewPanel shown_;
};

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
  if (!guard.Entered()) {
    return;
  }
  WindowFrontEnd front_end(view_, loaded_image_);
  ::RunDeviceCommand(DeviceCommand{.program = "kavro-upgrade",
                                 .command = name,
                                 .report = report_path_,
                                 .files = FilesInUse(),
                                 .cable = {.open = [this] { return cable_error_; },
                                           .describe = [this] { return report_cable_; },
                                           .take_failure = cable_failures_},
                                 .work = work},
                   front_end);
}

// The cable's files were refused at start-up; the report may still be the
// upgrade file loaded since.
std::vector<FileInUse> WindowModel::FilesInUse() const {
  if (report_path_.empty() || loaded_image_.path.empty()) {
    return {};
  }
  const std::string& path = loaded_image_.path;
  return {ReportInUse(report_path_),
          {FileInUse::Use::Input, path, "the upgrade file " + path, {}, Error::Kind::OpenUpgradeFile}};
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
