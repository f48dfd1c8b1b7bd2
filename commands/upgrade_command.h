#pragma once

#include "commands/command_outcome.h"
#include "commands/panel.h"

struct UpgradeOptions {
  // Read every written page back before locking; a difference stops the
  // upgrade with the chip unlocked.
  bool verify_written_pages = false;
};

struct UpgradeReport {
  CommandOutcome outcome = CommandOutcome::Upgraded;
  int pages_written = 0;
};

// Erases the target, identifies it, writes every non-blank page of
// FlashImage and programs both lock bits, on a cable that has been opened.
// A failure is shown before the target is released; success shows nothing.
UpgradeReport UpgradeDevice(Panel& panel, const UpgradeOptions& options = {});
