#include "platform/pace_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The host clock as WaitPace sees it: each reading costs a microsecond, and
// a sleep lasts what was asked plus an overshoot, or ends at a signal.
struct FakeHost {
  std::uint64_t now = 5'000;
  std::uint64_t readings = 0;
  std::uint64_t overshoot = 60;
  std::uint64_t signal_at = UINT64_MAX;  // a sleep under way then returns
  std::vector<std::uint64_t> sleeps;

  void Wait(std::uint32_t microseconds) {
    WaitPace(
        microseconds,
        [this] {
          ++readings;
          return now++;
        },
        [this](std::uint64_t stretch) {
          sleeps.push_back(stretch);
          const std::uint64_t woken = now + stretch + overshoot;
          now = woken > signal_at && now < signal_at ? signal_at : woken;
        });
  }
};

// A pace of a millisecond or more sleeps instead of holding the processor;
// a shorter one spins, which a sleep's overshoot would multiply. Either
// lasts at least the pace.
TEST(PaceWaitTest, SleepsAMillisecondOrMoreAndSpinsLess) {
  const struct {
    std::uint32_t pace;
    std::size_t sleeps;
  } cases[] = {{0, 0}, {5, 0}, {999, 0}, {1'000, 1}, {50'000, 1}, {1'000'000, 1}};
  for (const auto& c : cases) {
    FakeHost host;
    const std::uint64_t start = host.now;
    host.Wait(c.pace);
    EXPECT_GE(host.now - start, c.pace) << c.pace;
    EXPECT_EQ(host.sleeps.size(), c.sleeps) << c.pace;
    if (c.sleeps > 0) {
      EXPECT_EQ(host.readings, 2U) << c.pace << ": before the sleep and after it";
      EXPECT_EQ(host.sleeps.front(), c.pace) << c.pace;
    }
  }
}

// Woken early, it sleeps again for the rest while that is long, and spins
// only through a last short stretch.
TEST(PaceWaitTest, ASleepEndedEarlyIsFollowedByOneForTheRest) {
  for (const std::uint64_t woken_after : {30'000ULL, 99'500ULL}) {
    FakeHost host;
    host.overshoot = 0;
    const std::uint64_t start = host.now;
    host.signal_at = start + woken_after;
    host.Wait(100'000);
    EXPECT_GE(host.now - start, 100'000U) << woken_after;
    const std::uint64_t left = 100'000 - woken_after;
    EXPECT_EQ(host.sleeps.size(), left >= 1'000 ? 2U : 1U) << woken_after;
    EXPECT_LE(host.readings, 2 + (left >= 1'000 ? 1 : left)) << woken_after;
  }
}

}  // namespace
