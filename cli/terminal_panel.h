#pragma once

#include <ostream>
#include <string>

#include "commands/panel.h"

// The panel of kavro-cli: a command's message goes to `out` as its result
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
  void ShowMessage(const std::string& text) override;
  void ProcessMessages() override {}

  const std::string& LastMessage() const { return last_message_; }

 private:
  void Draw();
  void ClearBar();

  std::ostream& out_;
  std::ostream& err_;
  bool show_progress_;
  int max_value_ = 100;
  int progress_ = 0;
  int drawn_percent_ = -1;
  std::string last_message_;
};
