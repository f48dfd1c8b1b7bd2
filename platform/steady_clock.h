#pragma once

#include <cstdint>

#include "platform/clock.h"

// The host's monotonic clock. Sleep sleeps; a pacing wait sleeps when it
// is a millisecond or longer and spins when it is shorter (pace_wait.h).
class SteadyClock final : public Clock {
 public:
  SteadyClock();

  std::uint32_t Milliseconds() override;
  std::uint64_t Microseconds() override;
  void WaitMicroseconds(std::uint32_t microseconds) override;
  void Sleep(std::uint32_t milliseconds) override;

 private:
  // The reading at the start, in the host clock's own units.
  std::int64_t start_;
};
