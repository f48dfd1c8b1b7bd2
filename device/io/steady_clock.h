#pragma once

#include <chrono>

#include "device/io/clock.h"

// The host's monotonic clock. Pacing waits spin, being microseconds long;
// Sleep sleeps.
class SteadyClock final : public Clock {
 public:
  SteadyClock();

  std::uint32_t Milliseconds() override;
  std::uint64_t Microseconds() override;
  void WaitMicroseconds(std::uint32_t microseconds) override;
  void Sleep(std::uint32_t milliseconds) override;

 private:
  std::chrono::steady_clock::time_point start_;
};
