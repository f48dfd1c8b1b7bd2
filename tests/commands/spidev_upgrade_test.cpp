// A whole upgrade of the simulated chip through the SPI cable, in virtual
// time: a bus of our own clocks each message into the chip bit by bit in
// mode 0, /RES is a GPIO line of our own, and the chip stays busy as long
// as its published maximums allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cables/cable.h"
#include "cables/gpio/gpio_cable.h"
#include "cables/spidev/spidev_cable.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_gpio_chip.h"
#include "tests/support/fake_spi_bus.h"
#include "tests/support/locked_with_the_image.h"
#include "tests/support/outcome_printer.h"
#include "tests/support/published_maximums.h"
#include "tests/support/recording_panel.h"
#include "tests/support/stopping_panel.h"
#include "tests/support/temp_folder.h"

namespace {

class SpidevUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
    target.SetBusyTimes(kPublishedMaximums);
    InstallClock(&clock);
    InstallGpioChipOpener(FakeGpioOpener(reset, &target));
    InstallSpiBusOpener(FakeSpiOpener(bus, &target, &clock, &reset));
    options.entry = &SpidevCable();
    SpidevSettingsOf(options) = {"/dev/spidev0.0", "gpiochip0", 25};
    options.sck_hz = 1'000'000;
    bus.message_microseconds = 20;
  }
  void TearDown() override {
    InstallSpiBusOpener({});
    InstallGpioChipOpener({});
    InstallClock(nullptr);
    FreeImages();
  }

  static void FillPages(int pages) {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(pages) * kPageSize; ++i) {
      FlashImage[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
  }

  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  FakeGpioChip::Record reset;
  FakeSpiBus::Record bus;
  CableOptions options;
  RecordingPanel panel;
};

TEST_F(SpidevUpgradeTest, UpgradesExactlyLocksWithoutATimingViolationAndLeavesTheTargetRunning) {
  FillPages(4);
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    const UpgradeReport report = UpgradeDevice(panel);
    EXPECT_EQ(report.outcome, CommandOutcome::Upgraded);
    EXPECT_EQ(report.pages_written, 4);
    EXPECT_EQ(report.pages_confirmed, 4);
    EXPECT_FALSE(cable.opened->TakePortFailure());
  }
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_EQ(target.Counters().releases_while_busy, 0U);
  ExpectLockedWithTheImage(target);
  EXPECT_EQ(reset.levels[0], 1) << "the target runs";
  EXPECT_TRUE(reset.closed);
  EXPECT_TRUE(bus.closed);
  EXPECT_LE(*std::max_element(bus.messages.begin(), bus.messages.end()), 32U);
}

TEST_F(SpidevUpgradeTest, ReadBackCommandsFindTheChipAsItIs) {
  target.Flash()[0x1234] = 0x00;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(CheckDevice(panel), CommandOutcome::FoundMega103);
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::NotBlank);
  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::FlashMismatch);
}

TEST_F(SpidevUpgradeTest, AnAbsentTargetCannotBeFound) {
  target.Unplug(false);
  FlashImage[0] = 0x00;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(UpgradeDevice(panel).outcome, CommandOutcome::TargetNotFound);
}

// The trace of a check: the line states and each instruction with the
// bytes the chip gave back, the signature's among them.
TEST_F(SpidevUpgradeTest, TheTraceOfACheckShowsWhatTheChipAnswered) {
  TempFolder folder;
  options.trace_path = (folder / "trace.txt").string();
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(CheckDevice(panel), CommandOutcome::FoundMega103);
    EXPECT_TRUE(cable.opened->Finish().empty());
  }
  std::ifstream file(options.trace_path);
  std::stringstream trace;
  trace << file.rdbuf();
  std::vector<std::string> lines;
  for (std::string line; std::getline(trace, line);) {
    lines.push_back(line.substr(line.find(' ') + 1));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "L all-low", "L held", "X AC53FFFF 000053FF", "X 30FF00FF FF30FF1E",
                       "X 30FF01FF FF30FF97", "X 30FF02FF FF30FF01", "L released"}));
}

// SIGTERM in the middle of the pages: the command ends interrupted and
// unlocked, never releasing /RES while the chip is busy, and leaves /RES
// released.
TEST_F(SpidevUpgradeTest, SigtermEndsTheUpgradeWithResReleased) {
  StoppingPanel signalling(3);
  FillPages(40);
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    const UpgradeReport report = UpgradeDevice(signalling);
    EXPECT_EQ(report.outcome, CommandOutcome::Interrupted);
    EXPECT_GT(report.pages_confirmed, 0) << "stopped among the pages";
    EXPECT_LT(report.pages_confirmed, 40);
    EXPECT_EQ(reset.levels[0], 1) << "released by the command";
  }
  EXPECT_EQ(reset.levels[0], 1);
  EXPECT_EQ(target.Counters().releases_while_busy, 0U);
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_EQ(target.LockBits(), 0xFF);
}

// The cable going while /RES is held, as a program that ends at once on a
// signal would: its link lets the target run.
TEST_F(SpidevUpgradeTest, ACableThatGoesWhileResIsHeldReleasesIt) {
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    InstalledLink().SetLines(LineState::kAllLow);
    InstalledLink().SetLines(LineState::kHeld);
    EXPECT_EQ(reset.levels[0], 0);
  }
  EXPECT_EQ(reset.levels[0], 1);
}

}  // namespace
