#include "commands/upgrade_command.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <optional>
#include <vector>

#include "commands/target_identity.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/interruption.h"

namespace {

constexpr int kPagePairs = 256;
constexpr std::uint8_t kFirstPageOfPair = 0x00;
constexpr std::uint8_t kSecondPageOfPair = 0x80;
constexpr std::uint8_t kLockBits = kLockBitLB1 | kLockBitLB2;
constexpr const char* kNotLocked = " The device is not locked.";
// What the erase check reads of a page when the read-back pass follows.
constexpr std::uint32_t kFirstWordBytes = 2;

std::uint32_t PageAddress(int page_number) {
  return kPageSize * static_cast<std::uint32_t>(page_number);
}

const std::uint8_t* Page(int page_number) { return FlashImage + PageAddress(page_number); }

std::uint8_t ReadFlashByte(std::uint32_t address) {
  return ReadProgramMemory(static_cast<std::uint16_t>(address / 2), (address & 1) != 0);
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// A confirmation that did not hold: the outcome while the chip still
// answers, and what to tell in either case.
struct Unconfirmed {
  CommandOutcome outcome;
  std::string detail;       // when the chip still answers
  std::string lost_detail;  // when it no longer does
};

// The lock bits of an erased chip read unprogrammed.
std::optional<Unconfirmed> CheckLockBitsErased() {
  if (const std::uint8_t lock = ReadLockBits(); (lock & kLockBits) != kLockBits) {
    return Unconfirmed{CommandOutcome::EraseFailed,
                       "The lock bits read " + Hex(lock, 2) + " after the erase.",
                       "The chip stopped answering after the erase."};
  }
  return std::nullopt;
}

Unconfirmed NotErased(std::uint32_t address) {
  return Unconfirmed{
      CommandOutcome::EraseFailed,
      "Page " + std::to_string(address / kPageSize) + " is not blank after the erase.",
      "The chip stopped answering after the erase."};
}

// The first `bytes` bytes of each of the pages, in one batch: all must be
// 0xFF. The first one that is not ends it, and so does an interruption,
// looked at before each page.
std::optional<Unconfirmed> CheckPagesErased(int first_page, int pages, std::uint32_t bytes) {
  if (InterruptRequested()) {
    return Unconfirmed{CommandOutcome::Interrupted, {}, {}};
  }
  std::vector<std::uint32_t> addresses;
  for (int page = first_page; page < first_page + pages; ++page) {
    for (std::uint32_t offset = 0; offset < bytes; ++offset) {
      addresses.push_back(PageAddress(page) + offset);
    }
  }
  std::optional<Unconfirmed> unconfirmed;
  ReadFlashBytes(addresses, [&](std::size_t index, std::uint8_t held) {
    if (held != kErasedByte) {
      unconfirmed = NotErased(addresses[index]);
    } else if ((index + 1) % bytes == 0 && index + 1 < addresses.size() && InterruptRequested()) {
      unconfirmed = Unconfirmed{CommandOutcome::Interrupted, {}, {}};
    }
    return !unconfirmed;
  });
  return unconfirmed;
}

// One read shows whether a page write happened: the last byte of the page
// that erased flash would not hold.
std::optional<Unconfirmed> CheckPageWritten(int page_number) {
  const std::uint8_t* page = Page(page_number);
  std::uint32_t offset = kPageSize - 1;
  while (page[offset] == kErasedByte) {
    --offset;
  }
  const std::uint32_t address = PageAddress(page_number) + offset;
  if (ReadFlashByte(address) == page[offset]) {
    return std::nullopt;
  }
  const std::string page_name = "page " + std::to_string(page_number) + " (" +
                                Hex(PageAddress(page_number), 5) + ")";
  return Unconfirmed{CommandOutcome::PageNotConfirmed,
                     "The chip does not hold " + page_name + " as sent; nothing more was written." +
                         kNotLocked,
                     "The chip stopped answering at " + page_name + "." + kNotLocked};
}

// The whole page against the image, 0xFF where the file has nothing, in one
// batch that the first difference ends.
std::optional<Unconfirmed> CheckPageReadsBack(int page_number) {
  const std::uint8_t* page = Page(page_number);
  const std::uint32_t first = PageAddress(page_number);
  std::array<std::uint32_t, kPageSize> addresses{};
  std::iota(addresses.begin(), addresses.end(), first);
  std::optional<Unconfirmed> unconfirmed;
  ReadFlashBytes(addresses, [&](std::size_t offset, std::uint8_t held) {
    if (held == page[offset]) {
      return true;
    }
    unconfirmed = Unconfirmed{
        CommandOutcome::FlashMismatch,
        "First difference at " + Hex(first + static_cast<std::uint32_t>(offset), 5) +
            ": the chip holds " + Hex(held, 2) + ", the file " + Hex(page[offset], 2) + "." +
            kNotLocked,
        "The chip stopped answering during the read-back." + std::string(kNotLocked)};
    return false;
  });
  return unconfirmed;
}

std::optional<Unconfirmed> CheckLocked() {
  const std::uint8_t lock = ReadLockBits();
  if ((lock & kLockBits) == 0) {
    return std::nullopt;
  }
  return Unconfirmed{CommandOutcome::LockNotConfirmed,
                     "The lock bits read " + Hex(lock, 2) + " after programming them.",
                     "The chip stopped answering while its lock bits were programmed."};
}

int PagesToWrite() {
  int pages = 0;
  for (int page = 0; page < kPageCount; ++page) {
    pages += PageIsBlank(Page(page)) ? 0 : 1;
  }
  return pages;
}

class Upgrade {
 public:
  Upgrade(Panel& panel, const UpgradeOptions& options) : panel_(panel), options_(options) {}

  // Steps 2 to 8 of the upgrade: everything between the lamp changes.
  UpgradeReport Run() {
    EnterProgramming();
    if (!ProgrammingEnable()) {
      return Fail(CommandOutcome::TargetNotFound, {});
    }
    if (InterruptRequested()) {
      return Fail(CommandOutcome::Interrupted, {});
    }
    panel_.SetPhase(Panel::Phase::Erasing);
    erase_sent_ = true;
    ChipErase();
    switch (ConnectAtmega103()) {
      case Connection::Connected:
        break;
      case Connection::Silent:
        return Fail(CommandOutcome::TargetLost, "The chip stopped answering after the erase.");
      case Connection::WrongSignature:
        return Fail(CommandOutcome::WrongDevice, {});
    }
    target_ = TargetIdentity::FromIdentification();
    // The system's own ending for a chip that gave its signature and then
    // no enable: a signature read again could only add that it is silent.
    if (!ProgrammingEnable()) {
      return Fail(CommandOutcome::EraseFailed, "The chip stopped answering after the erase.");
    }
    if (const auto unconfirmed = CheckErased()) {
      return Fail(*unconfirmed);
    }
    erase_confirmed_ = true;
    panel_.SetPhase(Panel::Phase::Writing);
    panel_.SetGaugeMaxValue(kPagePairs);
    if (const auto unconfirmed = WritePages()) {
      return Fail(*unconfirmed);
    }
    if (options_.verify_written_pages) {
      panel_.SetPhase(Panel::Phase::Verifying);
      if (const auto unconfirmed = ReadFlashBack()) {
        return Fail(*unconfirmed);
      }
    }
    if (InterruptRequested()) {
      return Fail(CommandOutcome::Interrupted, {});
    }
    panel_.SetPhase(Panel::Phase::Locking);
    WriteLockBits(kLockBothBits);
    // The chip may be locked from here on: the lock and the target are
    // confirmed whatever interruption arrives, and a confirmed lock is a
    // finished upgrade.
    lock_sent_ = true;
    // Programmed lock bits read 0, as does a cable dropped with MISO low:
    // the signature tells them apart.
    const std::optional<Unconfirmed> not_locked = CheckLocked();
    if (!target_.StillAnswers()) {
      return Fail(CommandOutcome::TargetLost, not_locked ? not_locked->lost_detail : std::string(
                                                  "The chip stopped answering after it was locked."));
    }
    if (not_locked) {
      return Fail(CommandOutcome::LockNotConfirmed, not_locked->detail);
    }
    return report_;
  }

 private:
  // With the read-back pass to come, which compares every byte with the
  // image, the first word of each page is enough to catch an erase that did
  // not happen before anything is written. Without the pass nothing else
  // would see old data in a page the file leaves blank, so every byte is
  // read, on the gauge.
  std::optional<Unconfirmed> CheckErased() {
    if (auto unconfirmed = CheckLockBitsErased()) {
      return unconfirmed;
    }
    if (options_.verify_written_pages) {
      return CheckPagesErased(0, kPageCount, kFirstWordBytes);
    }
    panel_.SetGaugeMaxValue(kPagePairs);
    for (int page = 0; page < kPageCount; ++page) {
      if (auto unconfirmed = CheckPagesErased(page, 1, kPageSize)) {
        return unconfirmed;
      }
      if (page % 2 == 1) {
        panel_.SetGaugeProgress(page / 2);
      }
    }
    return std::nullopt;
  }

  std::optional<Unconfirmed> WritePages() {
    const int pages = PagesToWrite();
    panel_.CountPages(0, pages);
    std::uint8_t pair = 0;
    for (int i = 0; i < kPagePairs; ++i, ++pair) {
      for (const std::uint8_t half : {kFirstPageOfPair, kSecondPageOfPair}) {
        const int page_number = 2 * i + (half == kSecondPageOfPair ? 1 : 0);
        if (PageIsBlank(Page(page_number))) {
          continue;
        }
        if (InterruptRequested()) {
          return Unconfirmed{CommandOutcome::Interrupted, {}, {}};
        }
        ProgramPage(Page(page_number), pair, half);
        ++report_.pages_written;
        if (auto unconfirmed = CheckPageWritten(page_number)) {
          return unconfirmed;
        }
        ++report_.pages_confirmed;
        panel_.CountPages(report_.pages_confirmed, pages);
      }
      panel_.SetGaugeProgress(i);
    }
    return std::nullopt;
  }

  // A second run of the pairs on the gauge, over the whole flash as verify
  // compares it: success then means the chip holds exactly the image, also
  // where an erase that did not finish left old data in a blank page.
  std::optional<Unconfirmed> ReadFlashBack() {
    for (int i = 0; i < kPagePairs; ++i) {
      for (const int page_number : {2 * i, 2 * i + 1}) {
        if (InterruptRequested()) {
          return Unconfirmed{CommandOutcome::Interrupted, {}, {}};
        }
        if (auto unconfirmed = CheckPageReadsBack(page_number)) {
          return unconfirmed;
        }
      }
      panel_.SetGaugeProgress(i);
    }
    return std::nullopt;
  }

  UpgradeReport Fail(const Unconfirmed& unconfirmed) {
    if (InterruptRequested()) {
      return Fail(CommandOutcome::Interrupted, {});
    }
    return target_.StillAnswers() ? Fail(unconfirmed.outcome, unconfirmed.detail)
                                  : Fail(CommandOutcome::TargetLost, unconfirmed.lost_detail);
  }

  // Whatever failed after an interruption was asked for is told as the
  // interruption (the pacing of a slow target stops then, and its reads mean
  // little): what matters is what the chip was left with.
  UpgradeReport Fail(CommandOutcome outcome, const std::string& detail) {
    if (InterruptRequested()) {
      outcome = CommandOutcome::Interrupted;
    }
    report_.outcome = outcome;
    report_.detail = outcome == CommandOutcome::Interrupted ? InterruptedDetail() : detail;
    panel_.ShowOutcome(outcome, report_.detail);
    return report_;
  }

  // Only what the chip confirmed.
  std::string InterruptedDetail() const {
    const std::string run_again = "run the upgrade again before using the device)";
    if (!erase_sent_) {
      return "(nothing on the chip was changed)";
    }
    if (!erase_confirmed_) {
      return "(the erase was sent but not confirmed: the chip may be erased or still hold what it "
             "held; " + run_again;
    }
    const int pages = report_.pages_confirmed;
    std::string left = std::string("(the chip was erased and ") + (lock_sent_ ? "the file's " : "") +
                       std::to_string(pages) + (pages == 1 ? " page was" : " pages were") +
                       " written to it";
    if (report_.pages_written > pages) {
      left += ", and one more was sent but not confirmed";
    }
    if (lock_sent_) {
      return left + "; the lock bits were sent but not confirmed: " + run_again;
    }
    return left + "; it is not locked: " + run_again;
  }

  Panel& panel_;
  const UpgradeOptions& options_;
  TargetIdentity target_;
  bool erase_sent_ = false;
  bool erase_confirmed_ = false;
  bool lock_sent_ = false;
  UpgradeReport report_;
};

}  // namespace

bool ImageHasDataToProgram() { return PagesToWrite() > 0; }

UpgradeReport UpgradeDevice(Panel& panel, const UpgradeOptions& options) {
  if (!ImageHasDataToProgram()) {
    panel.ShowOutcome(CommandOutcome::NothingToProgram, {});
    return {CommandOutcome::NothingToProgram, 0, 0, {}};
  }
  panel.SetProgrammingLamp(Panel::Lamp::Busy);
  panel.ProcessMessages();
  const UpgradeReport report = Upgrade(panel, options).Run();
  ReleaseTarget();
  panel.SetProgrammingLamp(Panel::Lamp::Idle);
  panel.ProcessMessages();
  return report;
}
