#include "commands/read_back_commands.h"

#include <optional>

#include "commands/read_back.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"

namespace {

CommandOutcome Finish(Panel& panel, CommandOutcome outcome) {
  panel.ShowOutcome(outcome);
  ReleaseTarget();
  return outcome;
}

// Enable, then connect: the start shared by the blank check and verify.
std::optional<CommandOutcome> ConnectFailure() {
  EnterProgramming();
  if (!ProgrammingEnable()) {
    return CommandOutcome::TargetNotFound;
  }
  if (!ConnectDevice(kAtmega103Kind)) {
    return CommandOutcome::WrongDevice;
  }
  return std::nullopt;
}

}  // namespace

CommandOutcome CheckDevice(Panel& panel) {
  EnterProgramming();
  if (!ProgrammingEnable()) {
    return Finish(panel, CommandOutcome::DeviceNotFound);
  }
  if (MatchSignature(kAtmega103Kind)) {
    return Finish(panel, CommandOutcome::FoundMega103);
  }
  if (MatchSignature(kAtmega603Kind)) {
    return Finish(panel, CommandOutcome::FoundMega603);
  }
  return Finish(panel, CommandOutcome::UnknownDevice);
}

CommandOutcome BlankCheck(Panel& panel) {
  if (const auto failure = ConnectFailure()) {
    return Finish(panel, *failure);
  }
  return Finish(panel, RPMBC(panel, FlashSize) ? CommandOutcome::DeviceBlank
                                               : CommandOutcome::NotBlank);
}

CommandOutcome VerifyDevice(Panel& panel) {
  if (const auto failure = ConnectFailure()) {
    return Finish(panel, *failure);
  }
  if (!RPMC(panel, FlashImage, FlashSize)) {
    return Finish(panel, CommandOutcome::FlashMismatch);
  }
  return Finish(panel, REMC(panel, EepromImage, EepromSize) ? CommandOutcome::Verified
                                                            : CommandOutcome::EepromMismatch);
}
