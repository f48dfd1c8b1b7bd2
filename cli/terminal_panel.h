#pragma once

#include <ostream>
#include <string>

#include "cli/cli_command_line.h"
#include "commands/panel.h"
#include "commands/phase_times.h"
#include "platform/clock.h"

// The panel of kavro-cli. A command's outcome goes to `out` as its result
// text. On `err`, when it is a terminal and the run is not quiet, one
// progress line redrawn in place: the phase, the gauge's percent, the time
// the phase has taken and the time it still needs. With -v each phase ends
// with a line that says how long it took.
class TerminalPanel final : public Panel {
 public:
  TerminalPanel(std::ostream& out, std::ostream& err, Verbosity verbosity, bool err_is_terminal,
                Clock& clock);
  TerminalPanel(const TerminalPanel&) = delete;
  TerminalPanel& operator=(const TerminalPanel&) = delete;
  ~TerminalPanel() override;

  void SetGaugeMaxValue(int max_value) override;
  void SetGaugeProgress(int progress) override;
  void SetProgrammingLamp(Lamp) override {}
  void SetPhase(Phase phase) override;
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  void ProcessMessages() override {}

  // Ends the phase under way and takes the progress line away, so that
  // what comes next starts a line of its own.
  void Finish();
  // A line for the bench operator on `err`, with -v only.
  void Note(const std::string& line);
  // The phases so far, each with the time it took.
  const PhaseTimes& Phases() const { return phases_; }

 private:
  std::string ProgressLine();
  void Draw();
  void ClearLine();

  std::ostream& out_;
  std::ostream& err_;
  Verbosity verbosity_;
  bool show_progress_;
  int max_value_ = 100;
  int progress_ = 0;
  PhaseTimes phases_;
  bool gauge_set_in_phase_ = false;
  std::string drawn_;  // the progress line on the terminal; empty when there is none
};
