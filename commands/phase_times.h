#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "commands/panel.h"
#include "platform/clock.h"

// How long each phase of a command took, on the clock the panel was given:
// the installed clock, so that a run in virtual time is timed exactly.
class PhaseTimes {
 public:
  explicit PhaseTimes(Clock& clock) : clock_(clock) {}

  // Ends the phase under way, if any, and starts `phase`.
  void Begin(Panel::Phase phase);
  // Ends the phase under way: the microseconds it took, 0 when none was.
  std::uint64_t End();

  std::optional<Panel::Phase> Current() const { return current_; }
  // The microseconds the phase under way has taken so far.
  std::uint64_t Elapsed() const;
  // The microseconds of each phase that has ended; a phase that came more
  // than once has its times added up.
  const std::map<Panel::Phase, std::uint64_t>& Ended() const { return ended_; }

 private:
  Clock& clock_;
  std::optional<Panel::Phase> current_;
  std::uint64_t started_ = 0;
  std::map<Panel::Phase, std::uint64_t> ended_;
};

// "erasing", "writing", ...: the phase's name in a report.
const char* PhaseKey(Panel::Phase phase);
