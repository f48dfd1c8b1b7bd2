#pragma once

#include "commands/panel.h"

class Tglavna;

// The main window as the device commands see it: its gauge, its
// programming lamp and the program's message box.
class WindowPanel final : public Panel {
 public:
  explicit WindowPanel(Tglavna& window) : window_(window) {}

  void SetGaugeMaxValue(int max_value) override;
  void SetGaugeProgress(int progress) override;
  void SetProgrammingLamp(Lamp lamp) override;
  void SetPhase(Phase) override {}
  void CountPages(int, int) override {}
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  void ProcessMessages() override;

 private:
  Tglavna& window_;
};
