#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/panel.h"
#include "platform/error.h"

// A front end's panel, with the cable's failures in view. Once an access
// has failed, what the chip seems to answer is the cable's silence, so an
// outcome decided after it (a device line, a lost target, a success) is
// held back: the failure alone is the command's ending. An outcome shown
// before the cable failed (in the release that follows it) stands.
class CableWatchingPanel final : public Panel {
 public:
  // `take_failure`: the cable's first failure since it was last asked, as
  // the cable's TakePortFailure gives it.
  using FailureTaker = std::function<std::optional<Error>()>;

  CableWatchingPanel(Panel& shown, FailureTaker take_failure);

  void SetGaugeMaxValue(int max_value) override { shown_.SetGaugeMaxValue(max_value); }
  void SetGaugeProgress(int progress) override { shown_.SetGaugeProgress(progress); }
  void SetProgrammingLamp(Lamp lamp) override { shown_.SetProgrammingLamp(lamp); }
  void SetPhase(Phase phase) override { shown_.SetPhase(phase); }
  void CountPages(int done, int total) override { shown_.CountPages(done, total); }
  // Shows the outcome unless the cable has failed by now.
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  void ShowDifference(CommandOutcome outcome, const ReadBackDifference& difference) override;
  void ProcessMessages() override { shown_.ProcessMessages(); }

  // Once the command has returned: true when the cable failed before its
  // outcome was shown, or before now where it showed none (a success).
  // What it found is then nothing to print or record.
  bool ResultHeldBack();
  // The cable's first failure during the command, if any; later ones are
  // taken with it, so that none is left for the next command.
  std::optional<Error> Failure();

 private:
  void Look();
  // Whether the outcome may be shown: false once the cable has failed.
  bool MayShow();

  Panel& shown_;
  FailureTaker take_failure_;
  std::optional<Error> failure_;
  bool outcome_shown_ = false;
  bool held_back_ = false;
};

// What a command that the cable failed ends in, whatever it seemed to find.
CommandOutcome EndingOf(CableWatchingPanel& panel, CommandOutcome outcome);
