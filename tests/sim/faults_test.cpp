// Misbehaviour on request: what each fault shows on the lines and in the chip.
#include <gtest/gtest.h>

#include <ostream>

#include "line_driver.h"

namespace {

struct FaultCase {
  const char* name;
  void (*arrange)(SimulatedTarget& target);
  std::uint8_t enable_echo;       // received during the enable's third byte
  std::uint8_t signature_byte_0;  // received after the page write
  bool page_written;
  std::uint8_t other_status_bits;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Enable (1 instruction), one word loaded (2), page write (1), signature (1).
TEST_P(FaultTest, ShowsOnTheLinesAsOnAFaultyBench) {
  const FaultCase& c = GetParam();
  SimRig rig;
  c.arrange(rig.target);

  rig.line.HoldReset();
  rig.line.WaitMs(25);
  EXPECT_EQ(rig.line.Send({0xAC, 0x53, 0x00, 0x00})[2], c.enable_echo);
  rig.line.LoadWord(0, 0x00, 0x00);
  rig.line.Send({0x4C, 0x00, 0x00, 0x00});
  rig.line.WaitMs(kLongWaitMs);
  EXPECT_EQ(rig.line.Send({0x30, 0x00, 0x00, 0x00})[3], c.signature_byte_0);
  EXPECT_EQ(rig.target.Flash()[0], c.page_written ? 0x00 : 0xFF);
  EXPECT_EQ(rig.target.Read(kStatusRegister) & ~LineDriver::kMiso, c.other_status_bits);
}

INSTANTIATE_TEST_SUITE_P(
    Chip, FaultTest,
    ::testing::Values(
        FaultCase{"Healthy", [](SimulatedTarget&) {}, 0x53, 0x1E, true, 0x00},
        FaultCase{"NoTargetMisoLow", [](SimulatedTarget& t) { t.Unplug(false); }, 0x00, 0x00,
                  false, 0x00},
        FaultCase{"NoTargetMisoHigh", [](SimulatedTarget& t) { t.Unplug(true); }, 0xFF, 0xFF,
                  false, 0x00},
        FaultCase{"MisoStuckHigh", [](SimulatedTarget& t) { t.StickMiso(true); }, 0xFF, 0xFF, true,
                  0x00},
        FaultCase{"MisoStuckLow", [](SimulatedTarget& t) { t.StickMiso(false); }, 0x00, 0x00, true,
                  0x00},
        FaultCase{"OtherSignature",
                  [](SimulatedTarget& t) { t.SetSignature({0x00, 0x01, 0x02}); }, 0x53, 0x00, true,
                  0x00},
        FaultCase{"UnpluggedAfterEnable",
                  [](SimulatedTarget& t) { t.UnplugAfterInstructions(1, true); }, 0x53, 0xFF,
                  false, 0x00},
        FaultCase{"UnpluggedAfterPageWrite",
                  [](SimulatedTarget& t) { t.UnplugAfterInstructions(4, false); }, 0x53, 0x00,
                  true, 0x00},
        FaultCase{"OtherStatusBitsSet", [](SimulatedTarget& t) { t.SetOtherStatusBits(0xBF); },
                  0x53, 0x1E, true, 0xBF},
        FaultCase{"OtherStatusBitsWithNoTarget",
                  [](SimulatedTarget& t) {
                    t.SetOtherStatusBits(0x88);
                    t.Unplug(true);
                  },
                  0xFF, 0xFF, false, 0x88}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultTest, UnpluggedChipCountsNoMoreInstructions) {
  SimRig rig;
  rig.target.UnplugAfterInstructions(2, false);
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  rig.line.Send({0x30, 0x00, 0x00, 0x00});
  rig.line.Send({0x30, 0x00, 0x01, 0x00});
  const InstructionCounts& counts = rig.target.Counters().instructions;
  EXPECT_EQ(counts.programming_enables, 1U);
  EXPECT_EQ(counts.signature_reads, 1U);
  EXPECT_EQ(rig.target.Counters().status_reads, 3U * 32);
}

}  // namespace
