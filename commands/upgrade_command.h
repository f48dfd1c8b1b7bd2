#pragma once

#include <string>

#include "commands/command_outcome.h"
#include "commands/panel.h"

struct UpgradeOptions {
  // Read the whole flash back before locking and compare it with the image,
  // 0xFF where it is blank; a difference stops the upgrade with the chip
  // unlocked. Without it the erase check reads every byte instead of the
  // first word of each page, so an erase that did not finish is still
  // caught; each page is then confirmed by one read.
  bool verify_written_pages = true;
};

struct UpgradeReport {
  CommandOutcome outcome = CommandOutcome::Upgraded;
  int pages_written = 0;
  int pages_confirmed = 0;  // written and found on the chip by the read after the write
  std::string detail;  // what exactly was not confirmed, or what an interruption left
};

// True when FlashImage holds a page that is not blank. Without one an
// upgrade would erase and lock the chip for nothing.
bool ImageHasDataToProgram();

// Erases the target, identifies it, writes every non-blank page of
// FlashImage and programs both lock bits, on a cable that has been opened.
// Nothing is taken as done until the chip confirms it: the erase, each
// page, the read-back pass and the lock bits are read back, and every
// failed confirmation reads the signature again to tell a wrong chip from a
// lost one. A failure is shown before the target is released and never
// locks the chip; success shows nothing. An image with nothing to program
// is refused before the port or the lamp is touched. An interruption stops
// it at the next check, after the wait for a busy chip, unlocked, as
// Interrupted; once the lock bits have been sent it is no longer stopped,
// and a confirmed lock is success.
UpgradeReport UpgradeDevice(Panel& panel, const UpgradeOptions& options = {});
