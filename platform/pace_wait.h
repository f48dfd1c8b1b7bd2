#pragma once

#include <cstdint>

// A stretch at least this long is slept through to its end, rather than
// spun: a sleep overshoots by some tens of microseconds, which a pace of a
// millisecond or more can afford (a pace is the least time an access must
// take), and spinning through it would hold a processor for the whole
// command. A shorter stretch is spun, since the overshoot would multiply a
// pace of a few microseconds.
inline constexpr std::uint64_t kSleepFromMicroseconds = 1000;

// How the host clocks let a pace pass: `now` reads the clock in
// microseconds, `sleep_for` sleeps about that many microseconds and may
// return early (a signal), after which the rest is waited out the same way.
template <typename Now, typename SleepFor>
void WaitPace(std::uint32_t microseconds, Now now, SleepFor sleep_for) {
  const std::uint64_t start = now();
  const std::uint64_t until = start + microseconds;
  for (std::uint64_t at = start; at < until; at = now()) {
    if (until - at >= kSleepFromMicroseconds) {
      sleep_for(until - at);
    }
  }
}
