// The waits for the board's supply: the published row at or below it,
// twice the page's for the erase, the lock bits' as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "device/waits.h"

namespace {

TEST(SupplyWaitsTest, TakesTheRowAtOrBelowTheSupplyAndNothingOutsideTheRange) {
  const struct {
    double volts;
    std::optional<std::uint32_t> page_write_ms;
  } table[] = {{3.2, 56},         {3.5, 56},         {3.6, 43},   {3.99, 43},    {4.0, 35},
               {4.5, 35},         {4.99, 35},        {5.0, 22},   {5.5, 22},     {3.19, std::nullopt},
               {5.51, std::nullopt}, {0.0, std::nullopt}, {-5.0, std::nullopt}, {NAN, std::nullopt},
               {INFINITY, std::nullopt}};
  for (const auto& row : table) {
    EXPECT_EQ(SupplyPageWriteWaitMs(row.volts), row.page_write_ms) << row.volts;
  }
}

class InstalledSupplyTest : public ::testing::Test {
 protected:
  void TearDown() override { InstallSupplyVolts(std::nullopt); }
};

TEST_F(InstalledSupplyTest, SetsThePageAndEraseWaitsAndLeavesTheLockBitsWait) {
  const struct {
    double volts;
    std::uint32_t erase_ms;
    std::uint32_t page_write_ms;
  } table[] = {{3.3, 112, 56}, {3.6, 86, 43}, {4.5, 70, 35}, {5.0, 44, 22}};
  for (const auto& row : table) {
    InstallSupplyVolts(row.volts);
    EXPECT_EQ(EraseWaitMs(TimingClass), row.erase_ms) << row.volts;
    EXPECT_EQ(PageWriteWaitMs(TimingClass), row.page_write_ms) << row.volts;
    EXPECT_EQ(LockBitsWaitMs(TimingClass), 9U) << row.volts;
  }
}

TEST_F(InstalledSupplyTest, NoSupplyKeepsTheWaitsRightForAnySupply) {
  InstallSupplyVolts(5.0);
  InstallSupplyVolts(std::nullopt);
  EXPECT_EQ(EraseWaitMs(TimingClass), 112U);
  EXPECT_EQ(PageWriteWaitMs(TimingClass), 56U);
  EXPECT_EQ(LockBitsWaitMs(TimingClass), 9U);
}

TEST_F(InstalledSupplyTest, HoldsTheSupplysWaitsForAsLongAsItLives) {
  {
    const InstalledSupply supply(5.0);
    EXPECT_EQ(PageWriteWaitMs(TimingClass), 22U);
  }
  EXPECT_EQ(PageWriteWaitMs(TimingClass), 56U);
  {
    const InstalledSupply none(std::nullopt);
    EXPECT_EQ(PageWriteWaitMs(TimingClass), 56U);
  }
}

}  // namespace
