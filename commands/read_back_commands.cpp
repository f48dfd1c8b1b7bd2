#include "commands/read_back_commands.h"

#include <optional>

#include "commands/read_back.h"
#include "commands/target_identity.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/interruption.h"

namespace {

// A command stopped by an interruption says so, whatever the reads gave
// until then.
CommandOutcome Finish(Panel& panel, CommandOutcome outcome) {
  if (InterruptRequested()) {
    outcome = CommandOutcome::Interrupted;
  }
  panel.ShowOutcome(outcome, {});
  ReleaseTarget();
  return outcome;
}

// A comparison's mismatch, told with where it found it while the chip
// still answers.
CommandOutcome Finish(Panel& panel, CommandOutcome outcome, const ReadBackDifference& difference) {
  if (InterruptRequested() || outcome == CommandOutcome::TargetLost) {
    return Finish(panel, outcome);
  }
  panel.ShowDifference(outcome, difference);
  ReleaseTarget();
  return outcome;
}

// The waits of the entry outlast an interruption: one that came meanwhile
// ends the command before anything is asked of the chip.
bool EnteredUninterrupted() {
  EnterProgramming();
  return !InterruptRequested();
}

// Enable, then connect.
std::optional<CommandOutcome> ConnectFailure() {
  if (!EnteredUninterrupted()) {
    return CommandOutcome::Interrupted;
  }
  if (!ProgrammingEnable()) {
    return CommandOutcome::TargetNotFound;
  }
  switch (ConnectAtmega103()) {
    case Connection::Connected:
      return std::nullopt;
    case Connection::Silent:
      return CommandOutcome::TargetNotFound;
    case Connection::WrongSignature:
      return CommandOutcome::WrongDevice;
  }
  return CommandOutcome::WrongDevice;
}

// A chip with both lock bits programmed reads a fixed value everywhere, so
// a comparison would only blame the file.
bool ReadProtected() { return (ReadLockBits() & (kLockBitLB1 | kLockBitLB2)) == 0; }

// The start of the commands that read the flash: connect, keep the
// identity for the check at the end, refuse a read-protected chip. The
// outcome when the command ends here.
std::optional<CommandOutcome> RefusedForReading(TargetIdentity& target) {
  if (const auto failure = ConnectFailure()) {
    return failure;
  }
  target = TargetIdentity::FromIdentification();
  if (ReadProtected()) {
    return target.UnlessLost(CommandOutcome::ReadProtected);
  }
  return std::nullopt;
}

}  // namespace

CommandOutcome CheckDevice(Panel& panel) {
  if (!EnteredUninterrupted()) {
    return Finish(panel, CommandOutcome::Interrupted);
  }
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
  TargetIdentity target;
  if (const auto refused = RefusedForReading(target)) {
    return Finish(panel, *refused);
  }
  panel.SetPhase(Panel::Phase::Reading);
  const bool blank = RPMBC(panel, FlashSize);
  return Finish(panel,
                target.UnlessLost(blank ? CommandOutcome::DeviceBlank : CommandOutcome::NotBlank));
}

CommandOutcome VerifyDevice(Panel& panel) {
  TargetIdentity target;
  if (const auto refused = RefusedForReading(target)) {
    return Finish(panel, *refused);
  }
  panel.SetPhase(Panel::Phase::Verifying);
  if (const std::optional<ReadBackDifference> difference = FlashDifference(panel, FlashImage, FlashSize)) {
    return Finish(panel, target.UnlessLost(CommandOutcome::FlashMismatch), *difference);
  }
  if (const std::optional<ReadBackDifference> difference = EepromDifference(panel, EepromImage, EepromSize)) {
    return Finish(panel, target.UnlessLost(CommandOutcome::EepromMismatch), *difference);
  }
  return Finish(panel, target.UnlessLost(CommandOutcome::Verified));
}

CommandOutcome ReadDevice(Panel& panel) {
  TargetIdentity target;
  if (const auto refused = RefusedForReading(target)) {
    return Finish(panel, *refused);
  }
  panel.SetPhase(Panel::Phase::Reading);
  ReadFlash(panel, FlashImage, FlashSize);
  // The walk stopped part-way: what it read is no flash to keep.
  if (InterruptRequested()) {
    return Finish(panel, CommandOutcome::Interrupted);
  }
  const CommandOutcome outcome = target.UnlessLost(CommandOutcome::FlashRead);
  if (outcome != CommandOutcome::FlashRead) {
    panel.ShowOutcome(outcome, {});
  }
  ReleaseTarget();
  return outcome;
}
