#include "commands/upgrade_command.h"

#include <cstdint>

#include "commands/command_messages.h"
#include "commands/flash_pages.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"

namespace {

constexpr int kPagePairs = 256;
constexpr std::uint8_t kFirstPageOfPair = 0x00;
constexpr std::uint8_t kSecondPageOfPair = 0x80;
constexpr int kAllLocked = 0;

bool PageReadsBack(int page_number) {
  const std::uint8_t* page = FlashImage + kPageSize * page_number;
  const auto first_word = static_cast<std::uint16_t>(page_number * (kPageSize / 2));
  for (std::uint16_t word = 0; word < kPageSize / 2; ++word) {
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

// Steps 2 to 8 of the upgrade: everything between the lamp changes.
UpgradeReport Program(Panel& panel, const UpgradeOptions& options) {
  UpgradeReport report;
  report.outcome = CommandOutcome::DeviceFailed;
  EnterProgramming();
  if (!ProgrammingEnable()) {
    panel.ShowMessage(kCantFindDevice);
    return report;
  }
  ChipErase();
  if (!ConnectDevice(1)) {
    panel.ShowMessage(kWrongDevice);
    return report;
  }
  if (!ProgrammingEnable()) {
    panel.ShowMessage(kErrorAtErasing);
    return report;
  }

  panel.SetGaugeMaxValue(kPagePairs);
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
    panel.ShowMessage(kDeviceLost);
    return report;
  }
  if (options.verify_written_pages && !EveryWrittenPageReadsBack()) {
    panel.ShowMessage(kFlashFault);
    return report;
  }
  WriteLockBits(kAllLocked);
  report.outcome = CommandOutcome::Succeeded;
  return report;
}

}  // namespace

UpgradeReport UpgradeDevice(Panel& panel, const std::string& port_error,
                            const UpgradeOptions& options) {
  if (!port_error.empty()) {
    panel.ShowMessage(port_error);
    return {CommandOutcome::PortUnusable, 0};
  }
  panel.SetProgrammingLamp(Panel::Lamp::Busy);
  panel.ProcessMessages();
  const UpgradeReport report = Program(panel, options);
  ReleaseTarget();
  panel.SetProgrammingLamp(Panel::Lamp::Idle);
  panel.ProcessMessages();
  return report;
}
