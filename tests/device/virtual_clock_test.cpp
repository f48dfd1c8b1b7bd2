#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualClockTest, StandsStillUntilReadOrAdvanced) {
  VirtualClock clock(5'000, 10);
  EXPECT_EQ(clock.Microseconds(), 5'000U);
  EXPECT_EQ(clock.Microseconds(), 5'000U);
  clock.Advance(995);
  EXPECT_EQ(clock.Microseconds(), 5'995U);
  EXPECT_EQ(clock.Milliseconds(), 6U);  // the reading itself moved it 10 us
  EXPECT_EQ(clock.Microseconds(), 6'005U);
  clock.WaitMicroseconds(7);
  EXPECT_EQ(clock.Microseconds(), 6'012U);
}

TEST(VirtualClockTest, MillisecondCountWrapsAtThirtyTwoBits) {
  VirtualClock clock(0xFFFF'FFFFULL * 1000, 1000);
  EXPECT_EQ(clock.Milliseconds(), 0U);
  EXPECT_EQ(clock.Milliseconds(), 1U);
}

}  // namespace
