// Whole runs through the Arduino cable on a pseudo-terminal: the cable
// opens its slave end as the serial port it is (termios, exclusive), and
// the master end is a board of our own running the ISP sketch, which
// resets at the opening and drives the simulated chip in virtual time,
// with the sketch's 30 ms commit delay where the chip needs 56 ms.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "cables/arduino_isp/arduino_isp_cable.h"
#include "cables/cable.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_isp_sketch.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/locked_with_the_image.h"
#include "tests/support/outcome_printer.h"
#include "tests/support/pty_board.h"
#include "tests/support/published_maximums.h"
#include "tests/support/recording_panel.h"
#include "tests/support/stopping_panel.h"

namespace {

using enum CommandOutcome;

class ArduinoIspUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(board.Path().empty()) << "no pseudo-terminal";
    ASSERT_TRUE(AllocImages());
    ClearImages();
    target.SetBusyTimes(kPublishedMaximums);
    InstallClock(&servicing);
    // Opening the port raises DTR, which resets the board.
    InstallSerialPortOpener([this](const std::string& name, std::uint32_t baud, bool wait) {
      Opening<SerialPort> port = OpenSerialPort(name, baud, wait);
      if (!port.error) {
        sketch.Reset();
      }
      return port;
    });
    options.entry = &ArduinoIspCable();
    ArduinoIspSettingsOf(options).port = board.Path();
  }
  void TearDown() override {
    InstallSerialPortOpener({});
    InstallClock(nullptr);
    FreeImages();
  }

  static void FillPages(int pages) {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(pages) * kPageSize; ++i) {
      FlashImage[0x2000 + i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
  }

  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  FakeIspSketch sketch{clock, target, kDefaultIspBaud};
  PtyBoard board{sketch, clock};
  BoardServicingClock servicing{clock, [this](std::uint64_t until_us) { board.Pump(until_us); }};
  CableOptions options;
  RecordingPanel panel;
};

TEST_F(ArduinoIspUpgradeTest, UpgradesExactlyLocksWithoutATimingViolationAndLeavesTheTargetRunning) {
  FillPages(3);
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_GE(clock.Microseconds(), 1'500'000U) << "synchronised after the boot loader";
    const UpgradeReport report = UpgradeDevice(panel);
    EXPECT_EQ(report.outcome, Upgraded);
    EXPECT_EQ(report.pages_written, 3);
    EXPECT_EQ(report.pages_confirmed, 3);
    EXPECT_FALSE(cable.opened->TakePortFailure());
  }
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_EQ(target.Counters().releases_while_busy, 0U);
  EXPECT_EQ(target.Counters().instructions.page_writes, 3U) << "one commit a page";
  ExpectLockedWithTheImage(target);
  EXPECT_FALSE(sketch.programming) << "the target runs";
}

TEST_F(ArduinoIspUpgradeTest, ReadBackCommandsFindTheChipAsItIs) {
  target.Flash()[0x1234] = 0x00;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(CheckDevice(panel), FoundMega103);
  EXPECT_EQ(BlankCheck(panel), NotBlank);
  EXPECT_EQ(VerifyDevice(panel), FlashMismatch);
  target.Flash()[0x1234] = 0xFF;
  EXPECT_EQ(VerifyDevice(panel), Verified) << "the EEPROM read by read-page too";
  EXPECT_FALSE(cable.opened->TakePortFailure());
}

TEST_F(ArduinoIspUpgradeTest, AnAbsentTargetCannotBeFound) {
  target.Unplug(false);
  FillPages(1);
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(UpgradeDevice(panel).outcome, TargetNotFound);
  EXPECT_FALSE(cable.opened->TakePortFailure());
}

// Unplugged among the pages: the command ends on what the chip holds, and
// the cable's failure says the port hung up.
TEST_F(ArduinoIspUpgradeTest, APortThatHangsUpMidRunIsTheCablesFailure) {
  FillPages(6);
  board.hang_up_after_commands = 1060;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_EQ(report.outcome, TargetLost);
  EXPECT_GT(report.pages_confirmed, 0) << "stopped among the pages";
  EXPECT_LT(report.pages_confirmed, 6);
  EXPECT_NE(report.detail.find("The device is not locked."), std::string::npos) << report.detail;
  const std::optional<Error> failure = cable.opened->TakePortFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(Sentence(*failure).find("The cable failed: the serial port " + board.Path() + " hung up"), 0U)
      << Sentence(*failure);
  EXPECT_EQ(target.LockBits(), 0xFF);
}

TEST_F(ArduinoIspUpgradeTest, SigtermAmongThePagesReleasesTheTargetNeverWhileItIsBusy) {
  StoppingPanel signalling(3);
  FillPages(10);
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  const UpgradeReport report = UpgradeDevice(signalling);
  EXPECT_EQ(report.outcome, Interrupted);
  EXPECT_LT(report.pages_confirmed, 10);
  EXPECT_FALSE(sketch.programming) << "released by the command";
  EXPECT_EQ(target.Counters().releases_while_busy, 0U);
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_EQ(target.LockBits(), 0xFF);
}

// While the cable holds the port, no other program opens it.
TEST_F(ArduinoIspUpgradeTest, ThePortIsOursAlone) {
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  const Opening<SerialPort> second = OpenSerialPort(board.Path(), kDefaultIspBaud, false);
  ASSERT_TRUE(second.error);
  // Root passes TIOCEXCL; our lock stops it all the same.
  EXPECT_TRUE(second.error->error_number == EBUSY || second.error->kind == Error::Kind::ChipInUse)
      << Sentence(*second.error);
}

TEST_F(ArduinoIspUpgradeTest, NoBoardOnThePortIsSaidInASentence) {
  sketch.faults.silent = true;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_TRUE(cable.error);
  EXPECT_NE(Sentence(*cable.error).find("no board answers on " + board.Path() +
                                        ": is the ISP sketch loaded, and is the baud rate the sketch's?"),
            std::string::npos)
      << Sentence(*cable.error);
  EXPECT_LT(clock.Microseconds(), 10'000'000U) << "gave up in bounded time";
}

}  // namespace
