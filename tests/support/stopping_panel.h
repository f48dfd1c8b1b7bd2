#pragma once

#include <csignal>
#include <string>

#include "commands/panel.h"
#include "platform/interruption.h"

// Interrupts at the n-th progress step, as a Stop click handled there would,
// and keeps the last outcome shown. The request is withdrawn when the panel
// goes.
class StoppingPanel final : public Panel {
 public:
  explicit StoppingPanel(int at_step) : at_step_(at_step) {}
  StoppingPanel(const StoppingPanel&) = delete;
  StoppingPanel& operator=(const StoppingPanel&) = delete;
  ~StoppingPanel() override { RequestInterruption(0); }

  void SetGaugeMaxValue(int) override {}
  void SetGaugeProgress(int) override {
    if (++steps_ == at_step_) {
      RequestInterruption(SIGTERM);
    }
  }
  void SetProgrammingLamp(Lamp) override {}
  void SetPhase(Phase) override {}
  void CountPages(int, int) override {}
  void ShowOutcome(CommandOutcome outcome, const std::string&) override { shown = outcome; }
  void ProcessMessages() override {}

  CommandOutcome shown = CommandOutcome::Upgraded;

 private:
  int at_step_;
  int steps_ = 0;
};
