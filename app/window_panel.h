#pragma once

#include <string>

#include "commands/panel.h"
#include "commands/phase_times.h"

class Tglavna;

// The main window as the device commands see it: its gauge, its
// programming lamp and the program's message box. It keeps, for the
// report, the phases on the installed clock and the text it showed.
class WindowPanel final : public Panel {
 public:
  explicit WindowPanel(Tglavna& window);

  void SetGaugeMaxValue(int max_value) override;
  void SetGaugeProgress(int progress) override;
  void SetProgrammingLamp(Lamp lamp) override;
  void SetPhase(Phase phase) override { phases_.Begin(phase); }
  void CountPages(int, int) override {}
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  void ProcessMessages() override;

  PhaseTimes& Phases() { return phases_; }
  // The text of the last outcome shown; empty when none was.
  const std::string& Shown() const { return shown_; }

 private:
  Tglavna& window_;
  PhaseTimes phases_;
  std::string shown_;
};
