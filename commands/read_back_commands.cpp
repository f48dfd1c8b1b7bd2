#include "commands/read_back_commands.h"

#include "commands/command_messages.h"
#include "commands/read_back.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"

namespace {

CommandOutcome Finish(Panel& panel, const char* message, bool succeeded) {
  panel.ShowMessage(message);
  ReleaseTarget();
  return succeeded ? CommandOutcome::Succeeded : CommandOutcome::DeviceFailed;
}

CommandOutcome RefusePort(Panel& panel, const std::string& port_error) {
  panel.ShowMessage(port_error);
  return CommandOutcome::PortUnusable;
}

// Enable, then connect: the start shared by the blank check and verify.
const char* ConnectFailure() {
  EnterProgramming();
  if (!ProgrammingEnable()) {
    return kCantFindDevice;
  }
  if (!ConnectDevice(1)) {
    return kWrongDevice;
  }
  return nullptr;
}

}  // namespace

CommandOutcome CheckDevice(Panel& panel, const std::string& port_error) {
  if (!port_error.empty()) {
    return RefusePort(panel, port_error);
  }
  EnterProgramming();
  if (!ProgrammingEnable()) {
    return Finish(panel, kDeviceNotFound, false);
  }
  if (MatchSignature(1)) {
    return Finish(panel, kDeviceMega103, true);
  }
  if (MatchSignature(2)) {
    return Finish(panel, kDeviceMega603, true);
  }
  return Finish(panel, kDeviceUnknown, false);
}

CommandOutcome BlankCheck(Panel& panel, const std::string& port_error) {
  if (!port_error.empty()) {
    return RefusePort(panel, port_error);
  }
  if (const char* failure = ConnectFailure()) {
    return Finish(panel, failure, false);
  }
  const bool blank = RPMBC(panel, FlashSize);
  return Finish(panel, blank ? kDeviceBlank : kDeviceNotBlank, blank);
}

CommandOutcome VerifyDevice(Panel& panel, const std::string& port_error) {
  if (!port_error.empty()) {
    return RefusePort(panel, port_error);
  }
  if (const char* failure = ConnectFailure()) {
    return Finish(panel, failure, false);
  }
  if (!RPMC(panel, FlashImage, FlashSize)) {
    return Finish(panel, kFlashFault, false);
  }
  const bool eeprom_matches = REMC(panel, EepromImage, EepromSize);
  return Finish(panel, eeprom_matches ? kVerifyingOk : kEepromFault, eeprom_matches);
}
