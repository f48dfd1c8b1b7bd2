#include "commands/command_outcome.h"

#include <array>
#include <cstddef>

#include "commands/exit_codes.h"

namespace {

using enum CommandOutcome;

constexpr int kOk = kExitSuccess;
constexpr int kFailed = kExitDeviceOrCheckFailed;

// The texts are the system's own, typos included; those of the endings the
// system lacks (from "Upgrade done", "Flash read" and "Device lost during
// programming!" to the cable's and the interrupt's) are ours. The names are
// what reports record: once published, a name never changes.
constexpr std::array kTable{
    OutcomeDescription{Upgraded, "upgraded", "Upgrade done", BoxKind::None, kOk},
    OutcomeDescription{FoundMega103, "found_mega103", "Device : Mega103   - 1E 01 01",
                       BoxKind::Message, kOk},
    OutcomeDescription{FoundMega603, "found_mega603", "Device : Mega603   - 1E 96 01",
                       BoxKind::Message, kOk},
    OutcomeDescription{DeviceBlank, "device_blank", "Device Blank", BoxKind::Message, kOk},
    OutcomeDescription{Verified, "verified", "Verifying OK", BoxKind::Message, kOk},
    OutcomeDescription{FlashRead, "flash_read", "Flash read", BoxKind::None, kOk},
    OutcomeDescription{TargetNotFound, "target_not_found", "Can't find device!", BoxKind::Message,
                       kFailed},
    OutcomeDescription{DeviceNotFound, "device_not_found", "Device NOT FOUND !!!", BoxKind::Message,
                       kFailed},
    OutcomeDescription{WrongDevice, "wrong_device", "Wrong device!", BoxKind::Message, kFailed},
    OutcomeDescription{UnknownDevice, "unknown_device", "Device : Unknown !", BoxKind::Message,
                       kFailed},
    OutcomeDescription{EraseFailed, "erase_failed", "Error at eraseing device!", BoxKind::Message,
                       kFailed},
    OutcomeDescription{TargetLost, "target_lost", "Device lost during programming!",
                       BoxKind::Message, kFailed},
    OutcomeDescription{PageNotConfirmed, "page_not_confirmed", "Page not written!",
                       BoxKind::Message, kFailed},
    OutcomeDescription{LockNotConfirmed, "lock_not_confirmed", "Device not locked!",
                       BoxKind::Message, kFailed},
    OutcomeDescription{ReadProtected, "read_protected", "Device is locked: it cannot be read back!",
                       BoxKind::Message, kFailed},
    OutcomeDescription{NotBlank, "not_blank", "Device NOT Blank !!!", BoxKind::Message, kFailed},
    OutcomeDescription{FlashMismatch, "flash_mismatch", "FLASH Verification FAULT!!!",
                       BoxKind::Message, kFailed},
    OutcomeDescription{EepromMismatch, "eeprom_mismatch", "EEPROM Verification FAULT!!!",
                       BoxKind::Message, kFailed},
    OutcomeDescription{NothingToProgram, "nothing_to_program", "No data to program!",
                       BoxKind::Message, kExitUsageOrFileError},
    OutcomeDescription{CableUnusable, "cable_unusable", "The cable cannot be used",
                       BoxKind::Message, kExitUsageOrFileError},
    OutcomeDescription{Interrupted, "interrupted", "Interrupted", BoxKind::None, kExitInterrupted},
    OutcomeDescription{CableFailed, "cable_failed", "The cable failed", BoxKind::Error,
                       kExitUsageOrFileError},
};

constexpr bool InTheOrderOfTheValues() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (static_cast<std::size_t>(kTable[i].outcome) != i) {
      return false;
    }
  }
  return static_cast<std::size_t>(kTable.back().outcome) == kTable.size() - 1;
}
static_assert(InTheOrderOfTheValues(), "one row per outcome, in the order of the values");

}  // namespace

const OutcomeDescription& Describe(CommandOutcome outcome) {
  return kTable[static_cast<std::size_t>(outcome)];
}

std::span<const OutcomeDescription> OutcomeTable() { return kTable; }

std::string OutcomeMessage(CommandOutcome outcome, const std::string& detail) {
  std::string message = Describe(outcome).text;
  if (!detail.empty()) {
    message += " " + detail;
  }
  return message;
}

std::string CableUnusableMessage(const Error& error) {
  return std::string(Describe(CableUnusable).text) + ": " + Sentence(error);
}
