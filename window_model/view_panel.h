#pragma once

#include <string>

#include "commands/panel.h"
#include "commands/phase_times.h"
#include "platform/error.h"
#include "window_model/window_view.h"

// The main window as the device commands see it: its gauge, its
// programming lamp and its boxes. It keeps, for the report, the phases on
// the installed clock and the text it showed.
class ViewPanel final : public Panel {
 public:
  explicit ViewPanel(WindowView& view);

  void SetGaugeMaxValue(int max_value) override { view_.SetGaugeMaxValue(max_value); }
  void SetGaugeProgress(int progress) override { view_.SetGaugeProgress(progress); }
  void SetProgrammingLamp(Lamp lamp) override;
  void SetPhase(Phase phase) override { phases_.Begin(phase); }
  void CountPages(int, int) override {}
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  void ProcessMessages() override { view_.ProcessMessages(); }

  PhaseTimes& Phases() { return phases_; }
  // The text of the last outcome shown; empty when none was.
  const std::string& Shown() const { return shown_; }

 private:
  WindowView& view_;
  PhaseTimes phases_;
  std::string shown_;
};

// The box of a cable that cannot be used: why, and what to do.
void ShowCableUnusableBox(WindowView& view, const Error& error);
