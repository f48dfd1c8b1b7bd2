#include "app/main_window.h"
#include "app/window_panel.h"
#include "commands/command_guard.h"
#include "commands/read_back.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"

// The device commands of the main window. Each runs only when no other
// command is running: the checks process pending events, and a click that
// arrives then must not start a second command on the port or the images.

void Tglavna::SpeedButton3Click() {
  CommandGuard guard;
  if (guard.Entered()) {
    WindowPanel panel(*this);
    UpgradeDevice(panel, PortError());
  }
}

void Tglavna::CheckDevice1Click() {
  CommandGuard guard;
  if (guard.Entered()) {
    WindowPanel panel(*this);
    CheckDevice(panel, PortError());
  }
}

void Tglavna::SpeedButton2Click() { CheckDevice1Click(); }

void Tglavna::SpeedButton5Click() {
  CommandGuard guard;
  if (guard.Entered()) {
    WindowPanel panel(*this);
    BlankCheck(panel, PortError());
  }
}

void Tglavna::Verify1Click() {
  CommandGuard guard;
  if (guard.Entered()) {
    WindowPanel panel(*this);
    VerifyDevice(panel, PortError());
  }
}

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
