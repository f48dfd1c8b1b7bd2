// The lock modes: what a programmed LB1 and LB2 keep from the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "line_driver.h"

namespace {

struct LockCase {
  const char* name;
  std::uint8_t second_byte;  // of Write Lock Bits
  bool writes_change_memories;
  bool reads_give_content;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LockModeTest : public ::testing::TestWithParam<LockCase> {
 protected:
  void SetUp() override {
    rig_.target.Flash()[2] = 0x12;  // word 1, low byte; word 0 stays blank
    rig_.target.Eeprom()[7] = 0x34;
    ASSERT_TRUE(rig_.line.EnterProgrammingMode());
    rig_.line.Send({0xAC, GetParam().second_byte, 0x00, 0x00});
    rig_.line.WaitMs(kLongWaitMs);
  }

  SimRig rig_;
};

TEST_P(LockModeTest, GuardsFlashAndEeprom) {
  const LockCase& c = GetParam();
  EXPECT_EQ(rig_.line.Send({0x58, 0x00, 0x00, 0x00})[3], c.second_byte);

  rig_.line.LoadWord(0, 0x00, 0x00);
  rig_.line.Send({0x4C, 0x00, 0x00, 0x00});
  rig_.line.WaitMs(kLongWaitMs);
  rig_.line.Send({0xC0, 0x00, 0x07, 0x00});
  rig_.line.WaitMs(kLongWaitMs);
  EXPECT_EQ(rig_.target.Flash()[0], c.writes_change_memories ? 0x00 : 0xFF);
  EXPECT_EQ(rig_.target.Eeprom()[7], c.writes_change_memories ? 0x00 : 0x34);

  const std::uint8_t blank_word = rig_.line.ReadFlash(0x8000, false);
  const std::uint8_t blank_eeprom = rig_.line.ReadEeprom(0x0100);
  const std::uint8_t programmed = rig_.line.ReadFlash(1, false);
  if (c.reads_give_content) {
    EXPECT_EQ(blank_word, 0xFF);
    EXPECT_EQ(blank_eeprom, 0xFF);
    EXPECT_EQ(programmed, 0x12);
  } else {
    // A blank check of a locked chip must fail, even where the chip is blank.
    EXPECT_EQ(blank_word, SimulatedTarget::kLockedReadValue);
    EXPECT_EQ(blank_eeprom, SimulatedTarget::kLockedReadValue);
    EXPECT_EQ(programmed, SimulatedTarget::kLockedReadValue);
    EXPECT_NE(SimulatedTarget::kLockedReadValue, 0xFF);
  }
  // The signature stays readable in every mode.
  EXPECT_EQ(rig_.line.Send({0x30, 0x00, 0x00, 0x00})[3], 0x1E);
  EXPECT_EQ(rig_.target.Counters().timing_violations, 0U);
}

INSTANTIATE_TEST_SUITE_P(Chip, LockModeTest,
                         ::testing::Values(LockCase{"Unlocked", 0xFF, true, true},
                                           LockCase{"Lb1", 0xFD, false, true},
                                           LockCase{"Lb2Alone", 0xFB, true, true},
                                           LockCase{"Both", 0xF9, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LockBitsTest, OnlyChipEraseClearsThem) {
  SimRig rig;
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  rig.line.Send({0xAC, 0xFD, 0x00, 0x00});
  rig.line.WaitMs(kLongWaitMs);
  rig.line.Send({0xAC, 0xFB, 0x00, 0x00});  // adds LB2, cannot take LB1 back
  rig.line.WaitMs(kLongWaitMs);
  rig.line.Send({0xAC, 0xFF, 0x00, 0x00});
  rig.line.WaitMs(kLongWaitMs);
  EXPECT_EQ(rig.target.LockBits(), 0xF9);
  rig.line.PulseReset();
  ASSERT_EQ(rig.line.Send({0xAC, 0x53, 0x00, 0x00})[2], 0x53);
  EXPECT_EQ(rig.target.LockBits(), 0xF9);

  rig.line.Send({0xAC, 0x80, 0x00, 0x00});
  rig.line.WaitMs(kLongWaitMs);
  rig.line.PulseReset();
  ASSERT_EQ(rig.line.Send({0xAC, 0x53, 0x00, 0x00})[2], 0x53);
  EXPECT_EQ(rig.line.Send({0x58, 0x00, 0x00, 0x00})[3], 0xFF);
  EXPECT_EQ(rig.line.ReadFlash(0, false), 0xFF);
}

}  // namespace
