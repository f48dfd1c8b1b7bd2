// kavro-cli through the Arduino cable, on a serial port of our own whose
// board runs the ISP sketch on the simulated target, in virtual time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cables/arduino_isp/arduino_isp_cable.h"
#include "cli_fixture.h"
#include "commands/exit_codes.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_isp_sketch.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/published_maximums.h"

namespace {

constexpr const char* kOnePage =
    ":0400000001020304F2\r\n"
    ":00000001FF\r\n";

class ArduinoIspCliTest : public CliTest {
 protected:
  void SetUp() override {
    target.SetBusyTimes(kPublishedMaximums);
    InstallClock(&servicing);
    InstallSerialPortOpener(FakeSerialOpener(sketch, clock, serial));
  }
  void TearDown() override {
    InstallSerialPortOpener({});
    InstallClock(nullptr);
    CliTest::TearDown();
  }

  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  FakeIspSketch sketch{clock, target, 115200};
  FakeSerialRecord serial;
  BoardServicingClock servicing{clock, [this](std::uint64_t until_us) { sketch.RunUntil(until_us); }};
};

TEST_F(ArduinoIspCliTest, UpgradesAndTheReportAndVerboseNameTheBoard) {
  const std::string report = Scratch(".out");
  const CliRun run = RunKavroCli({"-v", "--arduino-isp", "/dev/ttyACM0", "--baud", "115200", "--report", report,
                                  "upgrade", WriteUpgradeFile(kOnePage)});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "Upgrade done: 1 page written, device locked.\n");
  const std::string cable = "the ISP sketch 1.18 on the Arduino at /dev/ttyACM0, 115200 baud";
  EXPECT_NE(run.err.find("Cable: " + cable + "\n"), std::string::npos) << run.err;
  EXPECT_EQ(nlohmann::json::parse(Contents(report))["cable"], cable);
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_EQ(target.Flash()[0], 0x01);
  EXPECT_FALSE(sketch.programming);
}

// Unplugged after the erase: the outcome's text says what the chip holds,
// then the cable's failure, and exit 2.
TEST_F(ArduinoIspCliTest, APortThatHangsUpInTheRunIsTheCablesFailureAlone) {
  serial.hang_up_after_commands = 30;
  const CliRun run = RunKavroCli({"--arduino-isp", "/dev/ttyACM0", "--baud", "115200", "upgrade",
                                  WriteUpgradeFile(kOnePage)});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "") << "what the chip seemed to answer after the hang-up means nothing";
  EXPECT_NE(run.err.find("kavro-cli: the cable failed: the serial port /dev/ttyACM0 hung up (Input/output "
                         "error). Check that the board is still plugged in"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(target.LockBits(), 0xFF);
}

// The link's trace: the sketch gives back each instruction's fourth byte,
// and the enable's echo stands for the signature that answered it.
TEST_F(ArduinoIspCliTest, TheTraceShowsTheProgrammingModeAndWhatTheChipAnswered) {
  const std::string trace = Scratch(".trace");
  const CliRun run = RunKavroCli({"--arduino-isp", "/dev/ttyACM0", "--trace", trace, "check"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  std::istringstream lines(Contents(trace));
  std::vector<std::string> traced;
  for (std::string line; std::getline(lines, line);) {
    traced.push_back(line.substr(line.find(' ') + 1));
  }
  EXPECT_EQ(traced, (std::vector<std::string>{"L all-low", "L held", "X AC53FFFF 000053FF", "X 30FF00FF 0000001E",
                                              "X 30FF01FF 00000097", "X 30FF02FF 00000001", "L released"}));
}

TEST_F(ArduinoIspCliTest, NoBoardIsExitTwoBeforeTheDevice) {
  sketch.faults.silent = true;
  const CliRun run = RunKavroCli({"--arduino-isp", "/dev/ttyACM0", "check"});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no board answers on /dev/ttyACM0: is the ISP sketch loaded, and is the baud rate the "
                         "sketch's?"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(target.Counters().instructions.programming_enables, 0U);
}

}  // namespace
