// Entering programming mode, as seen on the lines.
#include <gtest/gtest.h>

#include <ostream>

#include "line_driver.h"

namespace {

struct EnableCase {
  const char* name;
  std::uint64_t settle_microseconds;  // /RES and SCK low before the first edge
  int bits_before;                    // SCK pulses sent ahead of the enable
  bool accepted;
};

void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.name; }

class ProgrammingEnableTest : public ::testing::TestWithParam<EnableCase> {};

TEST_P(ProgrammingEnableTest, EchoesOnlyWhenSettledAndInStep) {
  const EnableCase& c = GetParam();
  SimRig rig;
  rig.line.HoldReset();
  rig.line.WaitMicroseconds(c.settle_microseconds);
  for (int i = 0; i < c.bits_before; ++i) {
    rig.line.ClockPulse();
  }
  const LineDriver::Frame received = rig.line.Send({0xAC, 0x53, 0x5A, 0xA5});
  if (c.accepted) {
    EXPECT_EQ(received, (LineDriver::Frame{0x00, 0x00, 0x53, 0x5A}));
    EXPECT_EQ(rig.target.Counters().instructions.programming_enables, 1U);
  } else {
    // No stray bit of an echo may reach a client out of step.
    EXPECT_EQ(received, (LineDriver::Frame{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(rig.target.Counters().instructions.programming_enables, 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgrammingEnableTest,
    ::testing::Values(EnableCase{"Exactly20ms", 20'000, 0, true},
                      EnableCase{"After30ms", 30'000, 0, true},
                      EnableCase{"OneMsTooSoon", 19'000, 0, false},
                      EnableCase{"OneBitOutOfStep", 30'000, 1, false},
                      EnableCase{"OneByteOutOfStep", 30'000, 8, false},
                      EnableCase{"WholeFrameAhead", 30'000, 32, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgrammingEnableTest, RefusedTooSoonSucceedsAfterAFullSettleTime) {
  SimRig rig;
  rig.line.HoldReset();
  rig.line.WaitMs(10);
  EXPECT_NE(rig.line.Send({0xAC, 0x53, 0x00, 0x00})[2], 0x53);
  rig.line.WaitMs(20);
  EXPECT_EQ(rig.line.Send({0xAC, 0x53, 0x00, 0x00})[2], 0x53);
}

TEST(ProgrammingEnableTest, ReleasingResetLeavesProgrammingMode) {
  SimRig rig;
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  rig.line.ReleaseReset();
  // SCK and MOSI mean nothing to a running chip.
  rig.line.Send({0xAC, 0x53, 0x00, 0x00});
  rig.line.HoldReset();
  EXPECT_EQ(rig.line.Send({0xAC, 0x53, 0x00, 0x00})[2], 0x00);
  EXPECT_TRUE(rig.line.EnterProgrammingMode());
}

TEST(ProgrammingEnableTest, EnabledChipEchoesWhereItHasNoData) {
  SimRig rig;
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  EXPECT_EQ(rig.line.Send({0x12, 0x34, 0x56, 0x78}), (LineDriver::Frame{0x00, 0x12, 0x34, 0x56}));
  EXPECT_EQ(rig.line.Send({0x9A, 0xBC, 0xDE, 0xF0}), (LineDriver::Frame{0x78, 0x9A, 0xBC, 0xDE}));
  EXPECT_EQ(rig.target.Counters().instructions.ignored, 2U);
}

TEST(ProgrammingEnableTest, CountsEveryAccess) {
  SimRig rig;
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  // One write to hold reset, then three writes and one read per bit.
  EXPECT_EQ(rig.target.Counters().port_writes, 1U + 32 * 3);
  EXPECT_EQ(rig.target.Counters().status_reads, 32U);
}

}  // namespace
