// The FTDI chip of the tests stops where the real one does, so that a link
// that does not drain it, or reads twice at once, fails the tests that use
// it rather than only the hardware.
#include "tests/support/fake_ftdi_chip.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

class FakeFtdiChipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(chip.SetBaudRate(31250));
    ASSERT_FALSE(chip.SetBitMode(0x15, FtdiBitMode::kSyncBitbang));
  }

  VirtualClock clock;
  FakeFtdiChip::Record record;
  FakeFtdiChip chip{record, nullptr, &clock};
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1000, 0x01);
  std::vector<std::uint8_t> samples = std::vector<std::uint8_t>(1000);
};

TEST_F(FakeFtdiChipTest, AWriteWhoseSamplesNobodyReadsStopsTheChipAndFails) {
  ASSERT_FALSE(chip.SubmitWrite(bytes));
  const std::optional<Error> error = chip.FinishWrite();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->error_number, ETIMEDOUT);
  EXPECT_EQ(record.stalls, 1);
  EXPECT_EQ(record.played, 256U) << "stopped with its buffer towards the host full";
}

TEST_F(FakeFtdiChipTest, AReadInFlightTakesEverySampleWhileTheChipPlays) {
  ASSERT_FALSE(chip.SubmitRead(samples));
  ASSERT_FALSE(chip.SubmitWrite(bytes));
  EXPECT_FALSE(chip.FinishRead());
  EXPECT_FALSE(chip.FinishWrite());
  EXPECT_EQ(record.stalls, 0);
  EXPECT_EQ(samples[1], 0x01) << "each sample the pins before the byte";
  // After the two control transfers, one frame for both transfers in
  // flight, then the 1000 bytes at the chip's 500 kB/s.
  EXPECT_NEAR(static_cast<double>(clock.Microseconds()), 2000 + 1000 + 2000, 20);
}

TEST_F(FakeFtdiChipTest, ASecondReadInFlightIsRefused) {
  ASSERT_FALSE(chip.SubmitRead(samples));
  EXPECT_TRUE(chip.SubmitRead(samples));
  EXPECT_EQ(record.second_reads, 1);
}

}  // namespace
