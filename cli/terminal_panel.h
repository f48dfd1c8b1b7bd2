#pragma once

#include <ostream>
#include <string>

#include "cli/cli_command_line.h"
#include "commands/panel.h"
#include "commands/phase_times.h"
#include "platform/clock.h"

// How a run shows its progress on stderr: not at all, as one line redrawn
// in place on a terminal that can, or as lines for a log, which any
// terminal and file can take.
enum class ProgressForm { None, Redrawn, Lines };

// A terminal redraws where it takes the escape sequences for it, and gets
// the lines where it does not; a log (stderr that is no terminal) gets them
// with -v; -q shows none.
ProgressForm ChooseProgressForm(Verbosity verbosity, bool err_is_terminal, bool terminal_redraws);

// The panel of kavro-cli. A command's outcome goes to `out` as its result
// text; the rest goes to `err`. Redrawn: one progress line with the phase,
// its percent, the time the phase has taken and, after its first second,
// the time it still needs. Lines: each phase's percent at every 25 %, 100 %
// once it has run to its end, then how long the phase took. The percent counts the pages the phase works on
// when it counts them, the gauge's steps otherwise. With -v each phase ends
// with a line that says how long it took in either form.
class TerminalPanel final : public Panel {
 public:
  TerminalPanel(std::ostream& out, std::ostream& err, Verbosity verbosity, ProgressForm form,
                Clock& clock);
  TerminalPanel(const TerminalPanel&) = delete;
  TerminalPanel& operator=(const TerminalPanel&) = delete;
  ~TerminalPanel() override;

  void SetGaugeMaxValue(int max_value) override;
  void SetGaugeProgress(int progress) override;
  void SetProgrammingLamp(Lamp) override {}
  void SetPhase(Phase phase) override;
  void CountPages(int done, int total) override;
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  // The outcome's text, then where the chip first differs, as the
  // upgrade's read-back tells it.
  void ShowDifference(CommandOutcome outcome, const ReadBackDifference& difference) override;
  void ProcessMessages() override {}

  // Ends the phase under way, run to its end, and takes the progress line
  // away, so that what comes next starts a line of its own.
  void Finish();
  // A line for the bench operator on `err`, with -v only.
  void Note(const std::string& line);
  // The phases so far, each with the time it took.
  const PhaseTimes& Phases() const { return phases_; }

 private:
  // The work of the phase done so far, of all of it; nothing before the
  // phase has told any.
  struct Work {
    int done;
    int total;
  };
  std::optional<Work> PhaseWork() const;
  std::string ProgressLine(const std::optional<Work>& work);
  void Show();
  void Draw();
  void EndPhase(bool completed);
  void LogStep();
  void LogSteps(int steps);
  void ClearLine();
  void Line(const std::string& line);

  std::ostream& out_;
  std::ostream& err_;
  Verbosity verbosity_;
  ProgressForm form_;
  int max_value_ = 100;
  int progress_ = 0;
  PhaseTimes phases_;
  bool gauge_set_in_phase_ = false;
  std::optional<Work> pages_;  // counted in this phase
  int steps_logged_ = 0;       // quarters of the phase told in lines
  std::string drawn_;          // the progress line on the terminal; empty when there is none
};
