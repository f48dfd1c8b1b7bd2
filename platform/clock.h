#pragma once

#include <cstdint>

// The time source of every wait. The millisecond count wraps at 32 bits,
// the way the waits are written to expect.
class Clock {
 public:
  virtual ~Clock() = default;

  virtual std::uint32_t Milliseconds() = 0;
  virtual std::uint64_t Microseconds() = 0;
  // Lets at least the given time pass before returning; used to pace slow
  // targets.
  virtual void WaitMicroseconds(std::uint32_t microseconds) = 0;
  // Gives up the processor for about that long; it may return earlier (a
  // signal), never much later.
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};
