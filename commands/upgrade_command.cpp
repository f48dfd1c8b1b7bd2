#include "commands/upgrade_command.h"

#include <cstdint>

#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"

namespace {

constexpr int kPagePairs = 256;
constexpr std::uint8_t kFirstPageOfPair = 0x00;
constexpr std::uint8_t kSecondPageOfPair = 0x80;

bool PageReadsBack(int page_number) {
  const std::uint8_t* page = FlashImage + kPageSize * page_number;
  const auto first_word = static_cast<std::uint16_t>(page_number * kWordsPerPage);
  for (std::uint16_t word = 0; word < kWordsPerPage; ++word) {
    const auto address = static_cast<std::uint16_t>(first_word + word);
    if (ReadProgramMemory(address, false) != page[2 * word] ||
        ReadProgramMemory(address, true) != page[2 * word + 1]) {
      return false;
    }
  }
  return true;
}

// The pages the loop wrote are exactly the non-blank ones.
bool EveryWrittenPageReadsBack() {
  for (int page_number = 0; page_number < kPageCount; ++page_number) {
    if (!PageIsBlank(FlashImage + kPageSize * page_number) && !PageReadsBack(page_number)) {
      return false;
    }
  }
  return true;
}

UpgradeReport Failed(Panel& panel, CommandOutcome outcome, int pages_written) {
  panel.ShowOutcome(outcome);
  return {outcome, pages_written};
}

// Steps 2 to 8 of the upgrade: everything between the lamp changes.
UpgradeReport Program(Panel& panel, const UpgradeOptions& options) {
  EnterProgramming();
  if (!ProgrammingEnable()) {
    return Failed(panel, CommandOutcome::TargetNotFound, 0);
  }
  ChipErase();
  if (!ConnectDevice(kAtmega103Kind)) {
    return Failed(panel, CommandOutcome::WrongDevice, 0);
  }
  if (!ProgrammingEnable()) {
    return Failed(panel, CommandOutcome::EraseNotAnswered, 0);
  }

  panel.SetGaugeMaxValue(kPagePairs);
  UpgradeReport report;
  std::uint8_t pair = 0;
  for (int i = 0; i < kPagePairs; ++i, ++pair) {
    const std::uint8_t* first = FlashImage + 2 * kPageSize * i;
    const std::uint8_t* second = first + kPageSize;
    if (!PageIsBlank(first)) {
      LoadPage(first);
      WritePage(pair, kFirstPageOfPair);
      ++report.pages_written;
    }
    if (!PageIsBlank(second)) {
      LoadPage(second);
      WritePage(pair, kSecondPageOfPair);
      ++report.pages_written;
    }
    panel.SetGaugeProgress(i);
  }

  // Nothing in the page loop is confirmed: a target lost there would
  // otherwise end the upgrade as if it had succeeded.
  if (!ProgrammingEnable()) {
    return Failed(panel, CommandOutcome::TargetLost, report.pages_written);
  }
  if (options.verify_written_pages && !EveryWrittenPageReadsBack()) {
    return Failed(panel, CommandOutcome::FlashMismatch, report.pages_written);
  }
  WriteLockBits(kLockBothBits);
  return report;
}

}  // namespace

UpgradeReport UpgradeDevice(Panel& panel, const UpgradeOptions& options) {
  panel.SetProgrammingLamp(Panel::Lamp::Busy);
  panel.ProcessMessages();
  const UpgradeReport report = Program(panel, options);
  ReleaseTarget();
  panel.SetProgrammingLamp(Panel::Lamp::Idle);
  panel.ProcessMessages();
  return report;
}
