#pragma once

#include <ostream>
#include <string>

#include "commands/panel.h"

// The panel of kavro-cli: a command's outcome goes to `out` as its result
// text; the gauge becomes a progress bar on `err`, drawn only when asked
// (when stderr is a terminal).
class TerminalPanel final : public Panel {
 public:
  TerminalPanel(std::ostream& out, std::ostream& err, bool show_progress);
  TerminalPanel(const TerminalPanel&) = delete;
  TerminalPanel& operator=(const TerminalPanel&) = delete;
  ~TerminalPanel() override;

  void SetGaugeMaxValue(int max_value) override;
  void SetGaugeProgress(int progress) override;
  void SetProgrammingLamp(Lamp) override {}
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  void ProcessMessages() override {}

 private:
  void Draw();
  void ClearBar();

  std::ostream& out_;
  std::ostream& err_;
  bool show_progress_;
  int max_value_ = 100;
  int progress_ = 0;
  int drawn_percent_ = -1;
};
