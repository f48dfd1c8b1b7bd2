#include "cli/terminal_panel.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kBarWidth = 40;

}  // namespace

TerminalPanel::TerminalPanel(std::ostream& out, std::ostream& err, bool show_progress)
    : out_(out), err_(err), show_progress_(show_progress) {}

TerminalPanel::~TerminalPanel() { ClearBar(); }

void TerminalPanel::SetGaugeMaxValue(int max_value) {
  max_value_ = std::max(max_value, 0);
  progress_ = std::min(progress_, max_value_);
  Draw();
}

void TerminalPanel::SetGaugeProgress(int progress) {
  progress_ = std::clamp(progress, 0, max_value_);
  Draw();
}

void TerminalPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  ClearBar();
  out_ << OutcomeMessage(outcome, detail) << '\n' << std::flush;
}

// Redrawn only when the whole percentage changes, as the window's gauge.
void TerminalPanel::Draw() {
  if (!show_progress_) {
    return;
  }
  const int percent =
      max_value_ == 0 ? 0 : static_cast<int>(100LL * progress_ / max_value_);
  if (percent == drawn_percent_) {
    return;
  }
  drawn_percent_ = percent;
  const int filled = percent * kBarWidth / 100;
  err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << percent << "%"
       << std::flush;
}

void TerminalPanel::ClearBar() {
  if (drawn_percent_ >= 0) {
    err_ << "\r\033[K" << std::flush;
    drawn_percent_ = -1;
  }
}
