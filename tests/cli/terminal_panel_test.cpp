// The progress line on a fake terminal: stdout and stderr land on one
// screen, as they do on a real one, and the clock is virtual.
#include "cli/terminal_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual_clock.h"

namespace {

constexpr std::uint64_t kSecond = 1'000'000;

// What a terminal shows after `written`: carriage return, erase to the end
// of the line and line feed are obeyed.
std::vector<std::string> Screen(const std::string& written) {
  std::vector<std::string> lines{""};
  std::size_t column = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    std::string& line = lines.back();
    if (written.compare(i, 3, "\033[K") == 0) {
      line.resize(std::min(line.size(), column));
      i += 2;
    } else if (written[i] == '\r') {
      column = 0;
    } else if (written[i] == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      if (column < line.size()) {
        line[column] = written[i];
      } else {
        line += written[i];
      }
      ++column;
    }
  }
  return lines;
}

class TerminalPanelTest : public ::testing::Test {
 protected:
  TerminalPanel& Panel(Verbosity verbosity = Verbosity::Normal, bool terminal = true) {
    panel_.emplace(screen_, screen_, verbosity, terminal, clock_);
    return *panel_;
  }
  std::vector<std::string> Shown() const { return Screen(screen_.str()); }
  std::string Written() const { return screen_.str(); }

  VirtualClock clock_;

 private:
  std::ostringstream screen_;
  std::optional<TerminalPanel> panel_;
};

TEST_F(TerminalPanelTest, OneLineShowsThePhasePercentElapsedAndTimeLeft) {
  TerminalPanel& panel = Panel();
  panel.SetPhase(Panel::Phase::Erasing);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Erasing   0:00 elapsed"});
  clock_.Advance(kSecond / 2);
  panel.SetPhase(Panel::Phase::Writing);
  panel.SetGaugeMaxValue(256);
  clock_.Advance(3 * kSecond);
  panel.SetGaugeProgress(64);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Writing    25%  0:03 elapsed, 0:09 left"});
  clock_.Advance(62 * kSecond);
  panel.SetGaugeProgress(255);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Writing    99%  1:05 elapsed, 0:00 left"});
}

TEST_F(TerminalPanelTest, RedrawsInPlaceOnlyWhenTheLineChanges) {
  TerminalPanel& panel = Panel();
  panel.SetPhase(Panel::Phase::Reading);
  panel.SetGaugeMaxValue(65536);
  for (int word = 0; word < 65536; word += 100) {
    panel.SetGaugeProgress(word);
  }
  const std::string written = Written();
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 0);
  // The phase alone, 0 % of the gauge, 0 % with the time left once there
  // is progress to reckon it from, then 1 % to 99 %.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), 1 + 1 + 1 + 99);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Reading    99%  0:00 elapsed, 0:00 left"});
}

TEST_F(TerminalPanelTest, TheResultStartsOnALineOfItsOwn) {
  TerminalPanel& panel = Panel();
  panel.SetPhase(Panel::Phase::Verifying);
  panel.SetGaugeMaxValue(10);
  panel.SetGaugeProgress(5);
  panel.ShowOutcome(CommandOutcome::FlashMismatch, "First difference at 0x00010.");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"FLASH Verification FAULT!!! First difference at 0x00010.", ""}));
}

TEST_F(TerminalPanelTest, FinishMakesWayForWhatTheCommandPrintsItself) {
  TerminalPanel& panel = Panel();
  panel.SetPhase(Panel::Phase::Locking);
  panel.Finish();
  EXPECT_EQ(Shown(), std::vector<std::string>{""});
  panel.SetGaugeProgress(1);
  EXPECT_EQ(Shown(), std::vector<std::string>{""}) << "no phase under way, nothing to draw";
}

TEST_F(TerminalPanelTest, NothingOfItWithoutATerminalOrWhenQuiet) {
  for (const auto& [verbosity, terminal] : {std::pair{Verbosity::Normal, false}, std::pair{Verbosity::Quiet, true}}) {
    TerminalPanel& panel = Panel(verbosity, terminal);
    panel.SetPhase(Panel::Phase::Writing);
    panel.SetGaugeMaxValue(10);
    panel.SetGaugeProgress(5);
    panel.Note("Cable: somewhere");
    panel.Finish();
    EXPECT_EQ(Written(), "");
  }
}

TEST_F(TerminalPanelTest, VerboseNamesEachPhaseWithItsDuration) {
  TerminalPanel& panel = Panel(Verbosity::Verbose, false);
  panel.Note("Cable: a simulated ATmega103 (a fresh chip)");
  panel.SetPhase(Panel::Phase::Erasing);
  clock_.Advance(kSecond / 8);
  panel.SetPhase(Panel::Phase::Writing);
  clock_.Advance(2 * kSecond);
  panel.ShowOutcome(CommandOutcome::PageNotConfirmed, {});
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Cable: a simulated ATmega103 (a fresh chip)",
                                               "Erasing: 0.12 s", "Writing: 2.00 s", "Page not written!", ""}));
}

TEST_F(TerminalPanelTest, VerboseLinesClearTheProgressLineFirst) {
  TerminalPanel& panel = Panel(Verbosity::Verbose, true);
  panel.SetPhase(Panel::Phase::Erasing);
  clock_.Advance(kSecond);
  panel.SetPhase(Panel::Phase::Writing);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Erasing: 1.00 s", "Writing   0:00 elapsed"}));
}

}  // namespace
