// The window program's way out gives every cable back before a signal
// ends it: an FTDI chip released, in its reset bit mode and closed, also
// once its USB has failed and come back.
#include "window_model/cable_release.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <vector>

#include "cables/cable_command_line.h"
#include "cables/ftdi/ftdi_cable.h"
#include "device/installation.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/interruption.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_ftdi_chip.h"
#include "tests/support/instruction_recorder.h"

namespace {

class CableReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallClock(&clock);
    bus.listing.devices = {{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI"}};
    bus.target = &recorder;
    bus.clock = &clock;
    InstallFtdiBusOpener(FakeFtdiBusOpener(bus));
    options.entry = &FtdiCable();
  }
  void TearDown() override {
    RequestInterruption(0);
    InstallFtdiBusOpener({});
    InstallClock(nullptr);
  }

  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  InstructionRecorder recorder{target};
  FakeFtdiBus::Record bus;
  CableOptions options;
};

TEST_F(CableReleaseTest, AnFtdiChipHeldWhenASignalCameIsReleasedResetAndClosed) {
  // Windows has no SIGHUP: closing the console comes as SIGINT there.
#ifdef SIGHUP
  const std::vector<int> signals{SIGTERM, SIGHUP, SIGINT};
#else
  const std::vector<int> signals{SIGTERM, SIGINT};
#endif
  for (const int signal_number : signals) {
    bus.chip = {};
    Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EnterProgramming();
    ASSERT_EQ(recorder.last_write() & kResetLine, 0) << "held";
    RequestInterruption(signal_number);
    std::ostringstream err;
    GiveBackCable(cable.opened, "kavro-upgrade", err);
    EXPECT_EQ(cable.opened, nullptr);
    EXPECT_NE(recorder.last_write() & kResetLine, 0) << signal_number << ": /RES let go";
    EXPECT_EQ(bus.chip.mode, FtdiBitMode::kReset) << signal_number;
    EXPECT_TRUE(bus.chip.closed) << signal_number;
    EXPECT_EQ(err.str(), "");
  }
}

// The USB failed while the target was held and came back: the release and
// the reset bit mode are still sent, and the chip closed.
TEST_F(CableReleaseTest, AfterAUsbFailureTheChipIsStillGivenBack) {
  Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EnterProgramming();
  bus.chip.failing_transfer = bus.chip.transfers + 1;
  ProgrammingEnable();
  EXPECT_TRUE(cable.opened->TakePortFailure());
  bus.chip.failing_transfer = 0;
  RequestInterruption(SIGTERM);
  std::ostringstream err;
  GiveBackCable(cable.opened, "kavro-upgrade", err);
  EXPECT_NE(recorder.last_write() & kResetLine, 0) << "/RES let go";
  EXPECT_EQ(bus.chip.mode, FtdiBitMode::kReset);
  EXPECT_TRUE(bus.chip.closed);
}

}  // namespace
