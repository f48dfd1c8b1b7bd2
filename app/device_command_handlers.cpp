#include <functional>

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/window_panel.h"
#include "commands/command_guard.h"
#include "commands/read_back.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"

namespace {

// A device command runs only when no other command is running: the checks
// process pending events, and a click that arrives then must not start a
// second command on the port or the images. On a cable that could not be
// opened it says so instead of touching the port. A port that failed on
// the way is shown after the command's own box, which stays as it is.
void RunDeviceCommand(Tglavna& window, const std::function<void(Panel&)>& command) {
  CommandGuard guard;
  if (!guard.Entered()) {
    return;
  }
  if (const std::optional<Error>& error = window.CableError()) {
    ShowCableUnusable(*error);
    return;
  }
  WindowPanel panel(window);
  command(panel);
  if (const std::optional<Error> failure = window.TakeCableFailure()) {
    ShowCableFailed(*failure);
  }
}

}  // namespace

void Tglavna::SpeedButton3Click() {
  RunDeviceCommand(*this, [this](Panel& panel) {
    if (!loaded_image_.complete) {
      panel.ShowOutcome(CommandOutcome::NothingToProgram, {});
      return;
    }
    if (loaded_image_.notes.checksum_faults > 0 && ImageHasDataToProgram() &&
        !AskQuestion(QString::fromStdString(loaded_image_.ChecksumFaultLine() +
                                            ". Program the device with the file as it stands?"))) {
      return;
    }
    UpgradeDevice(panel);
  });
}

void Tglavna::CheckDevice1Click() { RunDeviceCommand(*this, CheckDevice); }

void Tglavna::SpeedButton2Click() { CheckDevice1Click(); }

void Tglavna::SpeedButton5Click() { RunDeviceCommand(*this, BlankCheck); }

void Tglavna::Verify1Click() { RunDeviceCommand(*this, VerifyDevice); }

void Tglavna::SpeedButton4Click() { Verify1Click(); }

bool Tglavna::RPMC(const std::uint8_t* image, std::uint32_t size) {
  WindowPanel panel(*this);
  return ::RPMC(panel, image, size);
}

bool Tglavna::RPMBC(std::uint32_t size) {
  WindowPanel panel(*this);
  return ::RPMBC(panel, size);
}

bool Tglavna::REMC(const std::uint8_t* image, std::uint32_t size) {
  WindowPanel panel(*this);
  return ::REMC(panel, image, size);
}
