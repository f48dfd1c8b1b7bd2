// kavro-cli through the USBasp cable, on libusb's calls of our own whose
// USBasp drives the simulated target, in virtual time.
#include <gtest/gtest.h>

#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "cables/usbasp/usbasp_cable.h"
#include "cli_fixture.h"
#include "commands/exit_codes.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_libusb.h"
#include "tests/support/instruction_recorder.h"

namespace {

constexpr const char* kOnePage =
    ":0400000001020304F2\r\n"
    ":00000001FF\r\n";

class UsbaspCliTest : public SimulatedCliTest {
 protected:
  void SetUp() override {
    SimulatedCliTest::SetUp();
    usb.devices = {FakeLibusb::UsbaspAt(3, 12, "0042")};
    usb.target = &recorder;
    usb.clock = &clock_;
  }

  SimulatedTarget target{clock_, 0};
  InstructionRecorder recorder{target};
  FakeLibusb::Record usb;
  FakeLibusb libusb{usb};
};

TEST_F(UsbaspCliTest, UpgradesAndSaysWhichUsbaspAtWhatClock) {
  const std::string report = Scratch(".report");
  const CliRun run = RunKavroCli({"-v", "--usbasp=3:12", "--report", report, "upgrade", WriteUpgradeFile(kOnePage)});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "Upgrade done: 1 page written, device locked.\n");
  EXPECT_NE(run.err.find("Cable: the USBasp 3:12 (serial 0042), firmware 1.04, SCK at 187500 Hz (8000 Hz with its "
                         "slow-clock jumper set), pages loaded by its block write\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(Contents(report).find("\"cable\":\"the USBasp 3:12 (serial 0042), firmware 1.04, SCK at 187500 Hz"),
            std::string::npos)
      << Contents(report);
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_NE(recorder.last_write() & kResetLine, 0);
}

// The trace shows what the firmware was asked, in the link's own lines: the
// enable with its echo, a block read's byte alone.
TEST_F(UsbaspCliTest, TracesTheLinesAndInstructions) {
  const std::string trace = Scratch(".trace");
  const CliRun run = RunKavroCli({"--usbasp", "--trace", trace, "blank-check"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  const std::string lines = Contents(trace);
  for (const char* line : {" L held\n", " X AC53FFFF 00005300\n", " X 30FF00FF ", " X 200000FF 000000FF\n",
                           " L released\n"}) {
    EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines.substr(0, 400);
  }
}

// Unplugged at the enable after the erase: the cable's failure alone, and
// exit 2; the chip is not locked and runs.
TEST_F(UsbaspCliTest, AUsbaspUnpluggedInTheRunIsItsFailureAlone) {
  usb.devices.front().firmware.failing_transfer = 12;
  const CliRun run = RunKavroCli({"--usbasp=0042", "upgrade", WriteUpgradeFile(kOnePage)});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("kavro-cli: the cable failed: sending to the USBasp 3:12 (serial 0042) (ENABLEPROG answered "
                         "LIBUSB_ERROR_NO_DEVICE). Check that it is still plugged in (lsusb lists it as 16c0:05dc), "
                         "then run the command again.\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(target.LockBits(), 0xFF);
  EXPECT_NE(recorder.last_write() & kResetLine, 0) << "its pins let go";
}

TEST_F(UsbaspCliTest, AUsbaspThatCannotBeUsedIsExitTwoBeforeTheDevice) {
  usb.devices.clear();
  const CliRun run = RunKavroCli({"--usbasp", "check"});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find("kavro-cli: the cable cannot be used: No USBasp is plugged in."), 0U) << run.err;
}

TEST_F(UsbaspCliTest, AWindowsCaptionNamesTheUsbaspInAFewWords) {
  CableOptions options;
  options.entry = &UsbaspCable();
  UsbaspSettingsOf(options).device = "3:12";
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(CableCaption(options), "USBasp 0042");
}

TEST_F(UsbaspCliTest, CablesListsTheUsbasps) {
  const CliRun run = RunKavroCli({"cables"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("USBasp USB programmers (--usbasp):\n  3:12 (serial 0042), firmware 1.04: --usbasp=0042\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
