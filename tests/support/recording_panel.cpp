#include "tests/support/recording_panel.h"

#include <algorithm>

void RecordingPanel::SetGaugeMaxValue(int new_max_value) {
  max_value = new_max_value;
  progress = std::min(progress, max_value);
  events.push_back("max " + std::to_string(new_max_value));
}

void RecordingPanel::SetGaugeProgress(int new_progress) {
  progress = std::clamp(new_progress, 0, max_value);
  progress_sets.push_back(new_progress);
}

void RecordingPanel::SetProgrammingLamp(Lamp lamp) {
  events.push_back(lamp == Lamp::Busy ? "lamp busy" : "lamp idle");
}

void RecordingPanel::SetPhase(Phase phase) { phases.push_back(phase); }

void RecordingPanel::CountPages(int done, int total) { pages_counted.emplace_back(done, total); }

void RecordingPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  outcomes.push_back(outcome);
  details.push_back(detail);
  events.push_back(std::string("message: ") + Describe(outcome).text);
}

void RecordingPanel::ShowDifference(CommandOutcome outcome, const ReadBackDifference& difference) {
  differences.push_back(difference);
  ShowOutcome(outcome, {});
}

void RecordingPanel::ProcessMessages() { events.push_back("events"); }
