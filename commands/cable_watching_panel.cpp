#include "commands/cable_watching_panel.h"

#include <utility>

CableWatchingPanel::CableWatchingPanel(Panel& shown, FailureTaker take_failure)
    : shown_(shown), take_failure_(std::move(take_failure)) {}

void CableWatchingPanel::Look() {
  std::optional<Error> failure = take_failure_();
  if (failure && !failure_) {
    failure_ = std::move(failure);
  }
}

bool CableWatchingPanel::MayShow() {
  Look();
  if (failure_) {
    held_back_ = true;
    return false;
  }
  outcome_shown_ = true;
  return true;
}

void CableWatchingPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  if (MayShow()) {
    shown_.ShowOutcome(outcome, detail);
  }
}

void CableWatchingPanel::ShowDifference(CommandOutcome outcome, const ReadBackDifference& difference) {
  if (MayShow()) {
    shown_.ShowDifference(outcome, difference);
  }
}

bool CableWatchingPanel::ResultHeldBack() {
  Look();
  if (failure_ && !outcome_shown_) {
    held_back_ = true;
  }
  return held_back_;
}

std::optional<Error> CableWatchingPanel::Failure() {
  Look();
  return failure_;
}

CommandOutcome EndingOf(CableWatchingPanel& panel, CommandOutcome outcome) {
  return panel.ResultHeldBack() ? CommandOutcome::CableFailed : outcome;
}
