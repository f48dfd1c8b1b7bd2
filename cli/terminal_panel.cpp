#include "cli/terminal_panel.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;

const char* PhaseName(Panel::Phase phase) {
  switch (phase) {
    case Panel::Phase::Erasing:
      return "Erasing";
    case Panel::Phase::Writing:
      return "Writing";
    case Panel::Phase::Verifying:
      return "Verifying";
    case Panel::Phase::Locking:
      return "Locking";
    case Panel::Phase::Reading:
      return "Reading";
  }
  return "";
}

// m:ss
std::string Minutes(std::uint64_t microseconds) {
  const std::uint64_t seconds = microseconds / kMicrosecondsPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

std::string Seconds(std::uint64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(microseconds) / kMicrosecondsPerSecond);
  return text;
}

}  // namespace

TerminalPanel::TerminalPanel(std::ostream& out, std::ostream& err, Verbosity verbosity,
                             bool err_is_terminal, Clock& clock)
    : out_(out),
      err_(err),
      verbosity_(verbosity),
      show_progress_(err_is_terminal && verbosity != Verbosity::Quiet),
      phases_(clock) {}

TerminalPanel::~TerminalPanel() { Finish(); }

void TerminalPanel::SetGaugeMaxValue(int max_value) {
  max_value_ = std::max(max_value, 0);
  progress_ = std::min(progress_, max_value_);
  gauge_set_in_phase_ = true;
  Draw();
}

void TerminalPanel::SetGaugeProgress(int progress) {
  progress_ = std::clamp(progress, 0, max_value_);
  gauge_set_in_phase_ = true;
  Draw();
}

void TerminalPanel::SetPhase(Phase phase) {
  Finish();
  phases_.Begin(phase);
  gauge_set_in_phase_ = false;
  Draw();
}

void TerminalPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  Finish();
  out_ << OutcomeMessage(outcome, detail) << '\n' << std::flush;
}

void TerminalPanel::Finish() {
  ClearLine();
  if (const std::optional<Phase> phase = phases_.Current()) {
    Note(std::string(PhaseName(*phase)) + ": " + Seconds(phases_.End()));
  }
}

void TerminalPanel::Note(const std::string& line) {
  if (verbosity_ != Verbosity::Verbose) {
    return;
  }
  ClearLine();
  err_ << line << '\n' << std::flush;
}

// "Writing    42%  0:03 elapsed, 0:04 left"
std::string TerminalPanel::ProgressLine() {
  const std::uint64_t elapsed = phases_.Elapsed();
  char name[16];
  std::snprintf(name, sizeof name, "%-10s", PhaseName(*phases_.Current()));
  std::string line = name;
  if (gauge_set_in_phase_ && max_value_ > 0) {
    const int percent = static_cast<int>(100LL * progress_ / max_value_);
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%  ", percent);
    line += figure;
  }
  line += Minutes(elapsed) + " elapsed";
  if (gauge_set_in_phase_ && progress_ > 0) {
    const std::uint64_t left = elapsed * static_cast<std::uint64_t>(max_value_ - progress_) /
                               static_cast<std::uint64_t>(progress_);
    line += ", " + Minutes(left) + " left";
  }
  return line;
}

// Only when the line changes, so a terminal is not flooded.
void TerminalPanel::Draw() {
  if (!show_progress_ || !phases_.Current()) {
    return;
  }
  const std::string line = ProgressLine();
  if (line == drawn_) {
    return;
  }
  err_ << '\r' << line << "\033[K" << std::flush;
  drawn_ = line;
}

void TerminalPanel::ClearLine() {
  if (!drawn_.empty()) {
    err_ << "\r\033[K" << std::flush;
    drawn_.clear();
  }
}
