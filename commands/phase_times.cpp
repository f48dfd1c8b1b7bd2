#include "commands/phase_times.h"

void PhaseTimes::Begin(Panel::Phase phase) {
  End();
  current_ = phase;
  started_ = clock_.Microseconds();
}

std::uint64_t PhaseTimes::End() {
  if (!current_) {
    return 0;
  }
  const std::uint64_t elapsed = Elapsed();
  ended_[*current_] += elapsed;
  current_.reset();
  return elapsed;
}

std::uint64_t PhaseTimes::Elapsed() const {
  return current_ ? clock_.Microseconds() - started_ : 0;
}

const char* PhaseKey(Panel::Phase phase) {
  switch (phase) {
    case Panel::Phase::Erasing:
      return "erasing";
    case Panel::Phase::Writing:
      return "writing";
    case Panel::Phase::Verifying:
      return "verifying";
    case Panel::Phase::Locking:
      return "locking";
    case Panel::Phase::Reading:
      return "reading";
  }
  return "";
}
