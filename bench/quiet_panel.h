#pragma once

#include <string>

#include "commands/panel.h"

// A panel that shows nothing: the benchmarks time the commands alone.
class QuietPanel final : public Panel {
 public:
  void SetGaugeMaxValue(int) override {}
  void SetGaugeProgress(int) override {}
  void SetProgrammingLamp(Lamp) override {}
  void SetPhase(Phase) override {}
  void CountPages(int, int) override {}
  void ShowOutcome(CommandOutcome, const std::string&) override {}
  void ProcessMessages() override {}
};
