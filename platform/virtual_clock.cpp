#include "platform/virtual_clock.h"

VirtualClock::VirtualClock(std::uint64_t start_microseconds, std::uint32_t read_step_microseconds)
    : now_microseconds_(start_microseconds), read_step_microseconds_(read_step_microseconds) {}

std::uint32_t VirtualClock::Milliseconds() {
  ++millisecond_readings_;
  now_microseconds_ += read_step_microseconds_;
  return static_cast<std::uint32_t>(now_microseconds_ / 1000);
}

std::uint64_t VirtualClock::Microseconds() { return now_microseconds_; }

void VirtualClock::WaitMicroseconds(std::uint32_t microseconds) { Advance(microseconds); }

void VirtualClock::Advance(std::uint64_t microseconds) { now_microseconds_ += microseconds; }

void VirtualClock::Sleep(std::uint32_t milliseconds) {
  ++sleeps_;
  Advance(static_cast<std::uint64_t>(milliseconds) * 1000);
}
