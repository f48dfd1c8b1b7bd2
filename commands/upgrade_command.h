#pragma once

#include <string>

#include "commands/command_outcome.h"
#include "commands/panel.h"

struct UpgradeOptions {
  // Read every written page back before locking; a difference stops the
  // upgrade with the chip unlocked.
  bool verify_written_pages = false;
};

struct UpgradeReport {
  CommandOutcome outcome = CommandOutcome::Succeeded;
  int pages_written = 0;
};

// Erases the target, identifies it, writes every non-blank page of
// FlashImage and programs both lock bits. `port_error` is the reason the
// cable is unusable, empty when it is usable.
UpgradeReport UpgradeDevice(Panel& panel, const std::string& port_error,
                            const UpgradeOptions& options = {});
