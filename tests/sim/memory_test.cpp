// Flash, EEPROM, signature and Chip Erase, driven instruction by instruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "line_driver.h"

namespace {

class EnabledChipTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig_.line.EnterProgrammingMode()); }

  static std::array<std::uint8_t, 256> PatternPage(std::uint8_t seed) {
    std::array<std::uint8_t, 256> page{};
    std::uint8_t value = seed;
    for (std::uint8_t& byte : page) {
      value = static_cast<std::uint8_t>(value * 37 + 11);
      byte = value;
    }
    return page;
  }

  SimRig rig_;
};

TEST_F(EnabledChipTest, PageIsWrittenAndReadBackWordByWord) {
  const auto page = PatternPage(5);
  rig_.line.ProgramPage(3, page.data());

  for (std::uint16_t word = 0; word < 128; ++word) {
    SCOPED_TRACE(word);
    EXPECT_EQ(rig_.line.ReadFlash(3 * 128 + word, false), page[2 * word]);
    EXPECT_EQ(rig_.line.ReadFlash(3 * 128 + word, true), page[2 * word + 1]);
  }
  const auto flash = rig_.target.Flash();
  EXPECT_TRUE(std::equal(page.begin(), page.end(), flash.begin() + 3 * 256));
  EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 3 * 256, [](auto b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(flash.begin() + 4 * 256, flash.end(), [](auto b) { return b == 0xFF; }));
  EXPECT_EQ(rig_.target.Counters().pages_written, 1U);
  EXPECT_EQ(rig_.target.Counters().timing_violations, 0U);
}

TEST_F(EnabledChipTest, LastPageIsReachable) {
  const auto page = PatternPage(9);
  rig_.line.ProgramPage(511, page.data());
  EXPECT_EQ(rig_.line.ReadFlash(0xFFFF, true), page[255]);
  EXPECT_EQ(rig_.target.Flash()[0x1FFFF], page[255]);
}

TEST_F(EnabledChipTest, FlashBitsOnlyGoFromOneToZeroWithoutErase) {
  std::array<std::uint8_t, 256> page{};
  page.fill(0xF0);
  rig_.line.ProgramPage(0, page.data());
  page.fill(0x3C);
  rig_.line.ProgramPage(0, page.data());
  EXPECT_EQ(rig_.line.ReadFlash(0, false), 0x30);
  EXPECT_EQ(rig_.line.ReadFlash(127, true), 0x30);
}

TEST_F(EnabledChipTest, PageBufferIsBlankAgainAfterAWrite) {
  rig_.line.LoadWord(0, 0x12, 0x34);
  rig_.line.Send({0x4C, 0x00, 0x00, 0x00});
  rig_.line.WaitMs(kLongWaitMs);
  rig_.line.Send({0x4C, 0x00, 0x80, 0x00});  // page 1, nothing loaded since
  rig_.line.WaitMs(kLongWaitMs);
  EXPECT_EQ(rig_.line.ReadFlash(0, false), 0x12);
  EXPECT_EQ(rig_.line.ReadFlash(0, true), 0x34);
  EXPECT_EQ(rig_.line.ReadFlash(128, false), 0xFF);
  EXPECT_EQ(rig_.target.Counters().pages_written, 2U);
}

TEST_F(EnabledChipTest, EepromIsWrittenAndReadWithTwelveAddressBits) {
  rig_.line.Send({0xC0, 0x0F, 0xFF, 0x5A});
  rig_.line.WaitMs(kLongWaitMs);
  rig_.line.Send({0xC0, 0x10, 0x07, 0xA5});  // 0x1007 is 0x007
  rig_.line.WaitMs(kLongWaitMs);
  EXPECT_EQ(rig_.line.ReadEeprom(0x0FFF), 0x5A);
  EXPECT_EQ(rig_.line.ReadEeprom(0x0007), 0xA5);
  EXPECT_EQ(rig_.target.Eeprom()[0x0FFF], 0x5A);
  EXPECT_EQ(rig_.target.Eeprom()[0x0007], 0xA5);
  EXPECT_EQ(rig_.target.Counters().instructions.eeprom_writes, 2U);
  EXPECT_EQ(rig_.target.Counters().instructions.eeprom_reads, 2U);
}

TEST_F(EnabledChipTest, SignatureIsTheAtmega103sUnlessSetOtherwise) {
  auto read_signature = [this] {
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t index = 0; index < 4; ++index) {
      bytes.push_back(rig_.line.Send({0x30, 0x00, index, 0x00})[3]);
    }
    return bytes;
  };
  // Index 3 has no signature byte: the chip echoes.
  EXPECT_EQ(read_signature(), (std::vector<std::uint8_t>{0x1E, 0x97, 0x01, 0x03}));
  rig_.target.SetSignature(SimulatedTarget::kAtmega603Signature);
  EXPECT_EQ(read_signature(), (std::vector<std::uint8_t>{0x1E, 0x96, 0x01, 0x03}));
}

TEST_F(EnabledChipTest, ChipEraseNeedsAResetPulseAndANewEnable) {
  std::fill(rig_.target.Flash().begin(), rig_.target.Flash().end(), 0x00);
  std::fill(rig_.target.Eeprom().begin(), rig_.target.Eeprom().end(), 0x00);
  rig_.target.SetLockBits(0xF9);

  rig_.line.Send({0xAC, 0x80, 0x00, 0x00});
  rig_.line.WaitMs(kLongWaitMs);
  EXPECT_TRUE(std::all_of(rig_.target.Flash().begin(), rig_.target.Flash().end(),
                          [](auto b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(rig_.target.Eeprom().begin(), rig_.target.Eeprom().end(),
                          [](auto b) { return b == 0xFF; }));
  EXPECT_EQ(rig_.target.LockBits(), 0xFF);

  // Without the pulse nothing is taken, not even a new enable.
  const auto ignored_before = rig_.target.Counters().instructions.ignored;
  EXPECT_EQ(rig_.line.Send({0xAC, 0x53, 0x00, 0x00})[2], 0x00);
  rig_.line.LoadWord(0, 0x00, 0x00);
  rig_.line.Send({0x4C, 0x00, 0x00, 0x00});
  rig_.line.WaitMs(kLongWaitMs);
  EXPECT_EQ(rig_.target.Flash()[0], 0xFF);
  EXPECT_EQ(rig_.target.Counters().instructions.ignored, ignored_before + 4);

  rig_.line.PulseReset();
  ASSERT_EQ(rig_.line.Send({0xAC, 0x53, 0x00, 0x00})[2], 0x53);
  rig_.line.LoadWord(0, 0x00, 0x00);
  rig_.line.Send({0x4C, 0x00, 0x00, 0x00});
  rig_.line.WaitMs(kLongWaitMs);
  EXPECT_EQ(rig_.line.ReadFlash(0, false), 0x00);
  EXPECT_EQ(rig_.target.Counters().instructions.chip_erases, 1U);
  EXPECT_EQ(rig_.target.Counters().timing_violations, 0U);
}

TEST_F(EnabledChipTest, UnknownInstructionsChangeNothing) {
  rig_.line.Send({0x50, 0x00, 0x00, 0x00});  // fuse bits: not on this chip
  rig_.line.Send({0xAC, 0xA0, 0x00, 0x00});
  EXPECT_EQ(rig_.target.Counters().instructions.ignored, 2U);
  EXPECT_EQ(rig_.target.LockBits(), 0xFF);
  EXPECT_TRUE(std::all_of(rig_.target.Flash().begin(), rig_.target.Flash().end(),
                          [](auto b) { return b == 0xFF; }));
}

}  // namespace
