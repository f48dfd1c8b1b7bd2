// The progress line on a fake terminal: stdout and stderr land on one
// screen, as they do on a real one, and the clock is virtual.
#include "cli/terminal_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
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
  TerminalPanel& Panel(Verbosity verbosity = Verbosity::Normal, bool terminal = true, bool redraws = true) {
    panel_.emplace(screen_, screen_, verbosity, ChooseProgressForm(verbosity, terminal, redraws), clock_);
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
  // The phase alone, 0 % of the gauge, then 1 % to 99 %; no time left
  // within the phase's first second.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\r'), 1 + 1 + 99);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Reading    99%  0:00 elapsed"});
}

TEST_F(TerminalPanelTest, TheResultStartsOnALineOfItsOwn) {
  TerminalPanel& panel = Panel();
  panel.SetPhase(Panel::Phase::Verifying);
  panel.SetGaugeMaxValue(10);
  panel.SetGaugeProgress(5);
  panel.ShowOutcome(CommandOutcome::FlashMismatch, "First difference at 0x00010.");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"FLASH Verification FAULT!!! First difference at 0x00010.", ""}));
}

TEST_F(TerminalPanelTest, AComparisonsMismatchSaysWhereTheChipFirstDiffers) {
  TerminalPanel& panel = Panel();
  panel.SetPhase(Panel::Phase::Verifying);
  panel.ShowDifference(CommandOutcome::FlashMismatch, {0x1012A, 0x5A, 0x7A});
  panel.ShowDifference(CommandOutcome::EepromMismatch, {0xFFF, 0xFF, 0x00});
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "FLASH Verification FAULT!!! First difference at 0x1012A: the chip holds 0x7A, the file 0x5A.",
                         "EEPROM Verification FAULT!!! First difference at EEPROM address 0xFFF: the chip holds "
                         "0x00; verify expects 0xFF, an erased byte.",
                         ""}));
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

// Within its first second a phase is too young to reckon from: the time
// left shows only after it, from the pages counted when there are any.
TEST_F(TerminalPanelTest, TheTimeLeftComesAfterTheFirstSecondFromThePagesCounted) {
  TerminalPanel& panel = Panel();
  panel.SetPhase(Panel::Phase::Writing);
  panel.SetGaugeMaxValue(256);
  panel.CountPages(0, 8);
  clock_.Advance(kSecond / 10);
  panel.SetGaugeProgress(200);
  panel.CountPages(1, 8);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Writing    12%  0:00 elapsed"}) << "the pages, not the pairs";
  clock_.Advance(kSecond);
  panel.CountPages(2, 8);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Writing    25%  0:01 elapsed, 0:03 left"});
}

// For a log: each phase at every quarter of its work and how long it took,
// without a single escape sequence or carriage return.
TEST_F(TerminalPanelTest, LogsEachPhaseAtEveryQuarterAndItsDuration) {
  for (const auto& [verbosity, terminal, redraws] :
       {std::tuple{Verbosity::Verbose, false, true}, std::tuple{Verbosity::Normal, true, false},
        std::tuple{Verbosity::Verbose, true, false}}) {
    const std::string term = terminal ? "a terminal that cannot redraw" : "a log";
    TerminalPanel& panel = Panel(verbosity, terminal, redraws);
    panel.SetPhase(Panel::Phase::Erasing);
    clock_.Advance(kSecond / 4);
    panel.SetPhase(Panel::Phase::Writing);
    panel.SetGaugeMaxValue(256);
    panel.CountPages(0, 5);
    for (int page = 1; page <= 5; ++page) {
      clock_.Advance(kSecond / 10);
      panel.CountPages(page, 5);
      panel.SetGaugeProgress(page * 50);
    }
    panel.SetPhase(Panel::Phase::Verifying);
    panel.SetGaugeMaxValue(256);
    for (int pair = 0; pair < 256; ++pair) {
      clock_.Advance(kSecond / 256);
      panel.SetGaugeProgress(pair);
    }
    panel.Finish();
    const std::string written = Written();
    EXPECT_EQ(written.find_first_of("\r\033"), std::string::npos) << term;
    const std::vector<std::string> expected{"Erasing: 0.25 s",
                                            "Writing: 25% after 0.20 s",
                                            "Writing: 50% after 0.30 s",
                                            "Writing: 75% after 0.40 s",
                                            "Writing: 100% after 0.50 s",
                                            "Writing: 0.50 s",
                                            "Verifying: 25% after 0.25 s",
                                            "Verifying: 50% after 0.50 s",
                                            "Verifying: 75% after 0.75 s",
                                            "Verifying: 100% after 1.00 s",
                                            "Verifying: 1.00 s",
                                            ""};
    const std::vector<std::string> shown = Shown();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown.end() - static_cast<std::ptrdiff_t>(expected.size()),
                           shown.end()))
        << term << ":\n" << written;
  }
}

// Only a phase that ran to its end says 100 %: the next phase began, the
// command ended well, or it succeeded with nothing to show.
TEST_F(TerminalPanelTest, ALogSaysOneHundredPercentOnlyOfAPhaseThatRanToItsEnd) {
  const struct {
    const char* name;
    std::optional<CommandOutcome> outcome;  // nothing: Finish() alone, as after an upgrade
    bool whole;
  } cases[] = {
      {"finished", std::nullopt, true},
      {"verified", CommandOutcome::Verified, true},
      {"a difference", CommandOutcome::FlashMismatch, false},
      {"interrupted", CommandOutcome::Interrupted, false},
      {"lost", CommandOutcome::TargetLost, false},
  };
  for (const auto& c : cases) {
    const std::size_t before = Written().size();
    TerminalPanel& panel = Panel(Verbosity::Verbose, false);
    panel.SetPhase(Panel::Phase::Verifying);
    panel.SetGaugeMaxValue(65536);
    for (int word = 0; word <= 65500; word += 100) {
      panel.SetGaugeProgress(word);
    }
    if (c.outcome) {
      panel.ShowOutcome(*c.outcome, {});
    }
    panel.Finish();
    const std::string written = Written().substr(before);
    EXPECT_NE(written.find("Verifying: 75% after"), std::string::npos) << c.name << ":\n" << written;
    EXPECT_EQ(written.find("Verifying: 100% after") != std::string::npos, c.whole) << c.name << ":\n" << written;
  }
}

TEST(ProgressFormTest, RedrawnOnATerminalThatCanLinesForALogAndForDumbTerminals) {
  EXPECT_EQ(ChooseProgressForm(Verbosity::Normal, true, true), ProgressForm::Redrawn);
  EXPECT_EQ(ChooseProgressForm(Verbosity::Normal, true, false), ProgressForm::Lines);
  EXPECT_EQ(ChooseProgressForm(Verbosity::Verbose, false, true), ProgressForm::Lines);
  EXPECT_EQ(ChooseProgressForm(Verbosity::Normal, false, false), ProgressForm::None);
  EXPECT_EQ(ChooseProgressForm(Verbosity::Quiet, true, false), ProgressForm::None);
}

}  // namespace
