// The parallel-port trace of each device command on the simulator, in
// virtual time, against a digest of the trace the commands gave when it was
// recorded: the port bytes are the system's own, so a change above the port
// must leave every one of them, its place and its time, as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/recording_panel.h"
#include "tests/support/stopping_panel.h"

namespace {

// Every access as the trace file has it (time since the start, direction,
// register, byte), folded into a 64-bit FNV-1a digest and counted.
class TraceDigest final : public PortBackend {
 public:
  TraceDigest(PortBackend& inner, VirtualClock& clock)
      : inner_(inner), clock_(clock), start_(clock.Microseconds()) {}

  void Write(std::uint16_t address, std::uint8_t value) override {
    Record('W', address, value);
    inner_.Write(address, value);
  }
  std::uint8_t Read(std::uint16_t address) override {
    const std::uint8_t value = inner_.Read(address);
    Record('R', address, value);
    return value;
  }

  std::uint64_t lines() const { return lines_; }
  std::uint64_t digest() const { return digest_; }

 private:
  void Record(char direction, std::uint16_t address, std::uint8_t value) {
    const std::uint64_t time = clock_.Microseconds() - start_;
    for (int shift = 0; shift < 64; shift += 8) {
      Fold(static_cast<std::uint8_t>(time >> shift));
    }
    Fold(static_cast<std::uint8_t>(direction));
    Fold(static_cast<std::uint8_t>(address >> 8));
    Fold(static_cast<std::uint8_t>(address));
    Fold(value);
    ++lines_;
  }
  void Fold(std::uint8_t byte) { digest_ = (digest_ ^ byte) * 0x100000001B3ULL; }

  PortBackend& inner_;
  VirtualClock& clock_;
  std::uint64_t start_;
  std::uint64_t lines_ = 0;
  std::uint64_t digest_ = 0xCBF29CE484222325ULL;
};


void ThreePagesInImage() {
  FlashImage[0x000] = 0x12;
  FlashImage[0x1FF] = 0x34;
  for (std::uint32_t i = 0x1FF00; i < 0x20000; ++i) {
    FlashImage[i] = static_cast<std::uint8_t>(i * 7);
  }
}

void ThreePagesOnChip(SimulatedTarget& target) {
  ThreePagesInImage();
  std::copy(FlashImage, FlashImage + FlashSize, target.Flash().begin());
}

// Old data that a spoiled erase leaves in the middle of a page the file
// leaves blank.
void EraseSpoiledWithOldData(SimulatedTarget& target) {
  ThreePagesInImage();
  target.Flash()[0x4000 + 77] = 0x5A;
  target.SetBusyTimes({.erase_ms = 1000});
}

using Run = std::function<CommandOutcome(Panel&)>;

Run Upgrade(bool read_back) {
  return [read_back](Panel& panel) {
    return UpgradeDevice(panel, {.verify_written_pages = read_back}).outcome;
  };
}

struct TraceCase {
  const char* name;
  std::function<void(SimulatedTarget&)> set_up;
  Run run;
  int stop_at_step;  // 0: never
  CommandOutcome outcome;
  std::uint64_t lines;
  std::uint64_t digest;
};

void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

class PortTraceReferenceTest : public ::testing::TestWithParam<TraceCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
  }
  void TearDown() override { FreeImages(); }
};

TEST_P(PortTraceReferenceTest, TraceIsTheRecordedOne) {
  const TraceCase& c = GetParam();
  VirtualClock clock;
  SimulatedTarget target(clock);
  c.set_up(target);
  TraceDigest trace(target, clock);
  InstalledPort installed(trace, clock);
  RecordingPanel recording;
  StoppingPanel stopping(c.stop_at_step);
  Panel& panel = c.stop_at_step != 0 ? static_cast<Panel&>(stopping) : recording;

  EXPECT_EQ(c.run(panel), c.outcome);
  EXPECT_EQ(trace.lines(), c.lines);
  EXPECT_EQ(trace.digest(), c.digest) << std::hex << "0x" << trace.digest();
}

void Nothing(SimulatedTarget&) {}

INSTANTIATE_TEST_SUITE_P(
    Commands, PortTraceReferenceTest,
    ::testing::Values(
        TraceCase{"UpgradeWithReadBack", [](SimulatedTarget&) { ThreePagesInImage(); },
                  Upgrade(true), 0, CommandOutcome::Upgraded, 17009033, 0xF4AD9A6DD16A48AULL},
        TraceCase{"UpgradeWithoutReadBack", [](SimulatedTarget&) { ThreePagesInImage(); },
                  Upgrade(false), 0, CommandOutcome::Upgraded, 16877961, 0x6F315A511C624326ULL},
        TraceCase{"UpgradeReadBackFindsOldData", EraseSpoiledWithOldData, Upgrade(true), 0,
                  CommandOutcome::FlashMismatch, 2338697, 0xA5A0F805509FADFBULL},
        TraceCase{"UpgradeEraseCheckFindsOldData", EraseSpoiledWithOldData, Upgrade(false), 0,
                  CommandOutcome::EraseFailed, 2108553, 0x5895EF4675EA963DULL},
        TraceCase{"UpgradePageNotConfirmed",
                  [](SimulatedTarget& target) {
                    ThreePagesInImage();
                    target.SetBusyTimes({.flash_ms = 200});
                  },
                  Upgrade(true), 0, CommandOutcome::PageNotConfirmed, 165513,
                  0x2F1472E8FE524E51ULL},
        TraceCase{"UpgradeInterruptedInTheWrites", [](SimulatedTarget&) { ThreePagesInImage(); },
                  Upgrade(true), 3, CommandOutcome::Interrupted, 198153, 0xA5486C2D05DF7E31ULL},
        TraceCase{"UpgradeWithoutTarget",
                  [](SimulatedTarget& target) {
                    ThreePagesInImage();
                    target.Unplug(true);
                  },
                  Upgrade(true), 0, CommandOutcome::TargetNotFound, 132, 0x2668FF06F72B0E2BULL},
        TraceCase{"Verify", ThreePagesOnChip, VerifyDevice, 0, CommandOutcome::Verified, 17302662,
                  0xB22007381E9145FDULL},
        TraceCase{"VerifyFlashDifferenceInAPage",
                  [](SimulatedTarget& target) {
                    ThreePagesOnChip(target);
                    target.Flash()[2 * 150] = 0x00;
                  },
                  VerifyDevice, 0, CommandOutcome::FlashMismatch, 39814, 0x304D892E9F3FFDD1ULL},
        TraceCase{"VerifyEepromDifference",
                  [](SimulatedTarget& target) { target.Eeprom()[300] = 0xFE; }, VerifyDevice, 0,
                  CommandOutcome::EepromMismatch, 16816902, 0x39BB28E728C07472ULL},
        TraceCase{"VerifyTargetLostInTheReads",
                  [](SimulatedTarget& target) { target.UnplugAfterInstructions(306, true); },
                  VerifyDevice, 0, CommandOutcome::TargetLost, 17302662, 0x78CF32702A0F7FBDULL},
        TraceCase{"BlankCheck", Nothing, BlankCheck, 0, CommandOutcome::DeviceBlank, 16778374,
                  0x2AF229F92A7045B5ULL},
        TraceCase{"BlankCheckHighByteSet",
                  [](SimulatedTarget& target) { target.Flash()[0x1235] = 0x7F; }, BlankCheck, 0,
                  CommandOutcome::NotBlank, 597894, 0xEA84A8F1039A4806ULL},
        TraceCase{"BlankCheckInterrupted", Nothing, BlankCheck, 5, CommandOutcome::Interrupted,
                  103814, 0x6AC7CDF42F03B690ULL},
        TraceCase{"BlankCheckReadProtected",
                  [](SimulatedTarget& target) { target.SetLockBits(0xF9); }, BlankCheck, 0,
                  CommandOutcome::ReadProtected, 1158, 0xFF6A315D2C870EC6ULL},
        TraceCase{"CheckMega103", Nothing, CheckDevice, 0, CommandOutcome::FoundMega103, 516,
                  0xCE0587DF731B9C6ULL},
        TraceCase{"CheckUnknown",
                  [](SimulatedTarget& target) {
                    target.SetSignature({0x00, 0x96, 0x01});
                  },
                  CheckDevice, 0, CommandOutcome::UnknownDevice, 900, 0x4700E35773573F20ULL},
        TraceCase{"CheckWithoutTarget", [](SimulatedTarget& target) { target.Unplug(false); },
                  CheckDevice, 0, CommandOutcome::DeviceNotFound, 132, 0x48EB94EBDDF3DC2BULL},
        TraceCase{"Read", ThreePagesOnChip, ReadDevice, 0, CommandOutcome::FlashRead, 16778374,
                  0x3B3F7CDC7A1F72F5ULL},
        TraceCase{"ReadInterrupted", ThreePagesOnChip, ReadDevice, 7, CommandOutcome::Interrupted,
                  154630, 0x76C55C5699B9841CULL}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

}  // namespace
