#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/interruption.h"
#include "platform/virtual_clock.h"

// Virtual time in which Ctrl+C comes at a given moment: the first reading or
// wait that reaches `at_microseconds` requests the interruption, as the
// signal handler would. The request is withdrawn when the clock goes.
class InterruptingClock final : public Clock {
 public:
  InterruptingClock(VirtualClock& time, std::uint64_t at_microseconds, int signal_number)
      : time_(time), at_microseconds_(at_microseconds), signal_number_(signal_number) {}
  InterruptingClock(const InterruptingClock&) = delete;
  InterruptingClock& operator=(const InterruptingClock&) = delete;
  ~InterruptingClock() override { RequestInterruption(0); }

  std::uint32_t Milliseconds() override {
    const std::uint32_t reading = time_.Milliseconds();
    Check();
    return reading;
  }
  std::uint64_t Microseconds() override {
    Check();
    return time_.Microseconds();
  }
  void WaitMicroseconds(std::uint32_t microseconds) override {
    time_.WaitMicroseconds(microseconds);
    Check();
  }
  void Sleep(std::uint32_t milliseconds) override {
    time_.Sleep(milliseconds);
    Check();
  }

  bool Interrupted() const { return interrupted_; }
  // When the interruption was requested.
  std::uint64_t InterruptedAt() const { return interrupted_at_; }

 private:
  void Check() {
    if (!interrupted_ && time_.Microseconds() >= at_microseconds_) {
      interrupted_ = true;
      interrupted_at_ = time_.Microseconds();
      RequestInterruption(signal_number_);
    }
  }

  VirtualClock& time_;
  std::uint64_t at_microseconds_;
  int signal_number_;
  bool interrupted_ = false;
  std::uint64_t interrupted_at_ = 0;
};
