#pragma once

#include "platform/clock.h"

// Time for tests and benchmarks. It stands still except when it is advanced
// or its millisecond count is read: each such reading moves it on by the read
// step, so a busy wait on it ends after a bounded number of readings.
class VirtualClock final : public Clock {
 public:
  static constexpr std::uint32_t kDefaultReadStepMicroseconds = 10;

  explicit VirtualClock(std::uint64_t start_microseconds = 0,
                        std::uint32_t read_step_microseconds = kDefaultReadStepMicroseconds);

  std::uint32_t Milliseconds() override;
  std::uint64_t Microseconds() override;
  void WaitMicroseconds(std::uint32_t microseconds) override;
  void Sleep(std::uint32_t milliseconds) override;

  void Advance(std::uint64_t microseconds);
  std::uint64_t MillisecondReadings() const { return millisecond_readings_; }
  std::uint64_t Sleeps() const { return sleeps_; }

 private:
  std::uint64_t now_microseconds_;
  std::uint32_t read_step_microseconds_;
  std::uint64_t millisecond_readings_ = 0;
  std::uint64_t sleeps_ = 0;
};
