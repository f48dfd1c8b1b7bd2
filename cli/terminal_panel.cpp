#include "cli/terminal_panel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "commands/exit_codes.h"

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
// Lines for a log tell each phase at every quarter.
constexpr int kLoggedSteps = 4;

// The report's name of the phase, capitalised: "Erasing", "Writing", ...
std::string PhaseName(Panel::Phase phase) {
  std::string name = PhaseKey(phase);
  if (!name.empty()) {
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  return name;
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

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// "First difference at 0x0012A: the chip holds 0x7A, the file 0x5A." The
// EEPROM is compared with 0xFF throughout: an upgrade file holds none.
std::string DifferenceText(CommandOutcome outcome, const ReadBackDifference& difference) {
  const std::string held = "the chip holds " + Hex(difference.held, 2);
  if (outcome == CommandOutcome::EepromMismatch) {
    return "First difference at EEPROM address " + Hex(difference.address, 3) + ": " + held +
           "; verify expects " + Hex(difference.expected, 2) + ", an erased byte.";
  }
  return "First difference at " + Hex(difference.address, 5) + ": " + held + ", the file " +
         Hex(difference.expected, 2) + ".";
}

}  // namespace

ProgressForm ChooseProgressForm(Verbosity verbosity, bool err_is_terminal, bool terminal_redraws) {
  if (verbosity == Verbosity::Quiet) {
    return ProgressForm::None;
  }
  if (err_is_terminal) {
    return terminal_redraws ? ProgressForm::Redrawn : ProgressForm::Lines;
  }
  return verbosity == Verbosity::Verbose ? ProgressForm::Lines : ProgressForm::None;
}

TerminalPanel::TerminalPanel(std::ostream& out, std::ostream& err, Verbosity verbosity,
                             ProgressForm form, Clock& clock)
    : out_(out), err_(err), verbosity_(verbosity), form_(form), phases_(clock) {}

// Ended here only when the command did not end it: not run to its end.
TerminalPanel::~TerminalPanel() { EndPhase(false); }

// The gauge keeps the progress of the phase before until the command sets
// it: only then does it tell this phase's.
void TerminalPanel::SetGaugeMaxValue(int max_value) {
  max_value_ = std::max(max_value, 0);
  progress_ = std::min(progress_, max_value_);
  Show();
}

void TerminalPanel::SetGaugeProgress(int progress) {
  progress_ = std::clamp(progress, 0, max_value_);
  gauge_set_in_phase_ = true;
  Show();
}

void TerminalPanel::SetPhase(Phase phase) {
  EndPhase(true);
  phases_.Begin(phase);
  gauge_set_in_phase_ = false;
  pages_.reset();
  steps_logged_ = 0;
  Show();
}

void TerminalPanel::CountPages(int done, int total) {
  pages_ = Work{std::clamp(done, 0, std::max(total, 0)), std::max(total, 0)};
  Show();
}

void TerminalPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  EndPhase(Describe(outcome).exit_code == kExitSuccess);
  out_ << OutcomeMessage(outcome, detail) << '\n' << std::flush;
}

void TerminalPanel::ShowDifference(CommandOutcome outcome, const ReadBackDifference& difference) {
  ShowOutcome(outcome, DifferenceText(outcome, difference));
}

void TerminalPanel::Finish() { EndPhase(true); }

// A phase that ran to its end ends at 100 % in a log, whatever step its
// gauge was last set to; one that a failure or an interruption cut short
// stays where it got to.
void TerminalPanel::EndPhase(bool completed) {
  ClearLine();
  const std::optional<Phase> phase = phases_.Current();
  if (!phase) {
    return;
  }
  if (const std::optional<Work> work = PhaseWork();
      completed && form_ == ProgressForm::Lines && work && work->total > 0) {
    LogSteps(kLoggedSteps);
  }
  const std::string taken = PhaseName(*phase) + ": " + Seconds(phases_.End());
  if (form_ == ProgressForm::Lines) {
    Line(taken);
  } else {
    Note(taken);
  }
}

void TerminalPanel::Note(const std::string& line) {
  if (verbosity_ == Verbosity::Verbose) {
    Line(line);
  }
}

void TerminalPanel::Line(const std::string& line) {
  ClearLine();
  err_ << line << '\n' << std::flush;
}

std::optional<TerminalPanel::Work> TerminalPanel::PhaseWork() const {
  if (pages_) {
    return pages_;
  }
  if (gauge_set_in_phase_ && max_value_ > 0) {
    return Work{progress_, max_value_};
  }
  return std::nullopt;
}

// "Writing    42%  0:03 elapsed, 0:04 left". What is left is reckoned only
// after the first second: from less, it would say 0:00 for a phase that
// has just begun.
std::string TerminalPanel::ProgressLine(const std::optional<Work>& work) {
  const std::uint64_t elapsed = phases_.Elapsed();
  char name[16];
  std::snprintf(name, sizeof name, "%-10s", PhaseName(*phases_.Current()).c_str());
  std::string line = name;
  if (work && work->total > 0) {
    char figure[8];
    std::snprintf(figure, sizeof figure, "%3d%%  ", static_cast<int>(100LL * work->done / work->total));
    line += figure;
  }
  line += Minutes(elapsed) + " elapsed";
  if (work && work->done > 0 && elapsed >= kMicrosecondsPerSecond) {
    const std::uint64_t left = elapsed * static_cast<std::uint64_t>(work->total - work->done) /
                               static_cast<std::uint64_t>(work->done);
    line += ", " + Minutes(left) + " left";
  }
  return line;
}

void TerminalPanel::Show() {
  if (!phases_.Current()) {
    return;
  }
  if (form_ == ProgressForm::Redrawn) {
    Draw();
  } else if (form_ == ProgressForm::Lines) {
    LogStep();
  }
}

// Only when the line changes, so a terminal is not flooded.
void TerminalPanel::Draw() {
  const std::string line = ProgressLine(PhaseWork());
  if (line == drawn_) {
    return;
  }
  err_ << '\r' << line << "\033[K" << std::flush;
  drawn_ = line;
}

// "Writing: 25% after 0.07 s", once for each quarter the phase has passed.
void TerminalPanel::LogStep() {
  const std::optional<Work> work = PhaseWork();
  if (!work || work->total <= 0) {
    return;
  }
  LogSteps(static_cast<int>(static_cast<long long>(kLoggedSteps) * work->done / work->total));
}

void TerminalPanel::LogSteps(int steps) {
  if (steps <= steps_logged_) {
    return;
  }
  steps_logged_ = steps;
  Line(PhaseName(*phases_.Current()) + ": " + std::to_string(100 * steps / kLoggedSteps) +
       "% after " + Seconds(phases_.Elapsed()));
}

void TerminalPanel::ClearLine() {
  if (!drawn_.empty()) {
    err_ << "\r\033[K" << std::flush;
    drawn_.clear();
  }
}
