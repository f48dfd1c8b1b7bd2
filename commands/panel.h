#pragma once

#include <string>

#include "commands/command_outcome.h"
#include "commands/read_back_difference.h"

// What a device command shows while it runs: the window's gauge, lamp and
// message boxes, or their stand-ins on a terminal.
class Panel {
 public:
  enum class Lamp { Idle, Busy };
  // The step a command has come to; each lasts until the next one or the
  // end of the command.
  enum class Phase { Erasing, Writing, Verifying, Locking, Reading };

  virtual ~Panel() = default;

  // The gauge clamps the progress to 0..maximum and repaints at once.
  virtual void SetGaugeMaxValue(int max_value) = 0;
  virtual void SetGaugeProgress(int progress) = 0;
  virtual void SetProgrammingLamp(Lamp lamp) = 0;
  // For a front end that names the step and times it; the window shows
  // only the gauge.
  virtual void SetPhase(Phase phase) = 0;
  // The pages the phase has done of those it works on, where the gauge
  // counts other steps (the page pairs of the upgrade, blank ones too), for
  // a front end that tells the work; the window shows only the gauge.
  virtual void CountPages(int done, int total) = 0;
  // Shows how the command ended, as Describe() says, followed by `detail`
  // when it is not empty. Modal: returns when the user has seen it.
  virtual void ShowOutcome(CommandOutcome outcome, const std::string& detail) = 0;
  // A comparison that found the chip different, with its first difference,
  // for a front end that tells where; the window shows the outcome's text
  // alone.
  virtual void ShowDifference(CommandOutcome outcome, const ReadBackDifference&) { ShowOutcome(outcome, {}); }
  virtual void ProcessMessages() = 0;
};
