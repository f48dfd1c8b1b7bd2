// kavro-cli through the FTDI cable, on a bus of our own whose chip drives
// the simulated target, in virtual time.
#include <gtest/gtest.h>

#include "cables/ftdi/ftdi_cable.h"
#include "cli_fixture.h"
#include "commands/exit_codes.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_ftdi_chip.h"
#include "tests/support/instruction_recorder.h"

namespace {

constexpr const char* kOnePage =
    ":0400000001020304F2\r\n"
    ":00000001FF\r\n";

class FtdiCliTest : public SimulatedCliTest {
 protected:
  void SetUp() override {
    SimulatedCliTest::SetUp();
    bus.listing.devices = {{FtdiChipType::kFt232H, 0x0403, 0x6014, 0, "Single RS232-HS", "FT9Z"}};
    bus.chip.wiring = {.reset = 3, .clock = 0, .mosi = 1, .miso = 2};
    bus.target = &recorder;
    bus.clock = &clock_;
    InstallFtdiBusOpener(FakeFtdiBusOpener(bus));
  }
  void TearDown() override {
    InstallFtdiBusOpener({});
    SimulatedCliTest::TearDown();
  }

  SimulatedTarget target{clock_, 0};
  InstructionRecorder recorder{target};
  FakeFtdiBus::Record bus;
};

TEST_F(FtdiCliTest, UpgradesAndSaysWhichCableAtWhatClock) {
  const CliRun run = RunKavroCli({"-v", "--ftdi", "--sck-hz", "1000000", "upgrade", WriteUpgradeFile(kOnePage)});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "Upgrade done: 1 page written, device locked.\n");
  EXPECT_NE(run.err.find("Cable: the FTDI device FT232H \"Single RS232-HS\" (serial FT9Z) in MPSSE mode: "
                         "RES on ADBUS3, SCK on ADBUS0, MOSI on ADBUS1, MISO on ADBUS2, SCK at 1000000 Hz\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_NE(recorder.last_write() & kResetLine, 0);
}

// Unplugged during the erase check: the cable's failure alone, and exit 2;
// the chip is not locked.
TEST_F(FtdiCliTest, ACableUnpluggedInTheRunIsItsFailureAlone) {
  bus.chip.failing_transfer = 30;
  const CliRun run = RunKavroCli({"--ftdi=FT9Z", "upgrade", WriteUpgradeFile(kOnePage)});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("kavro-cli: the cable failed: writing to the FTDI device FT232H \"Single RS232-HS\" (serial "
                         "FT9Z) (No such device). Check that the cable is still plugged in (lsusb lists "
                         "it), then run the command again.\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(target.LockBits(), 0xFF);
}

TEST_F(FtdiCliTest, ACableThatCannotBeUsedIsExitTwoBeforeTheDevice) {
  bus.listing.devices.clear();
  const CliRun run = RunKavroCli({"--ftdi", "check"});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find("kavro-cli: the cable cannot be used: No FTDI device is plugged in. Plug the cable in"), 0U)
      << run.err;
}

TEST_F(FtdiCliTest, CablesListsTheDevices) {
  const CliRun run = RunKavroCli({"cables"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("FTDI USB cables (--ftdi):\n  FT232H \"Single RS232-HS\" (serial FT9Z): --ftdi=FT9Z\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
