#pragma once

#include <string>
#include <utility>
#include <vector>

#include "commands/panel.h"

// A panel that remembers what a command showed, in order.
class RecordingPanel final : public Panel {
 public:
  void SetGaugeMaxValue(int max_value) override;
  void SetGaugeProgress(int progress) override;
  void SetProgrammingLamp(Lamp lamp) override;
  void SetPhase(Phase phase) override;
  void CountPages(int done, int total) override;
  void ShowOutcome(CommandOutcome outcome, const std::string& detail) override;
  void ShowDifference(CommandOutcome outcome, const ReadBackDifference& difference) override;
  void ProcessMessages() override;

  int max_value = 100;
  int progress = 0;
  std::vector<int> progress_sets;
  std::vector<CommandOutcome> outcomes;
  std::vector<std::string> details;
  std::vector<ReadBackDifference> differences;  // each also among the outcomes, without a detail
  std::vector<Phase> phases;
  std::vector<std::pair<int, int>> pages_counted;  // done, total
  // "lamp busy", "lamp idle", "events", "message: <outcome text>", "max N"
  // in order.
  std::vector<std::string> events;
};
