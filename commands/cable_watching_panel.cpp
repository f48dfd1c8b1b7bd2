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

void CableWatchingPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  Look();
  if (failure_) {
    held_back_ = true;
    return;
  }
  outcome_shown_ = true;
  shown_.ShowOutcome(outcome, detail);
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
