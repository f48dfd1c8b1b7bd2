#include "device/io/steady_clock.h"

#include <thread>

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

std::uint32_t SteadyClock::Milliseconds() {
  const auto since_start = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

std::uint64_t SteadyClock::Microseconds() {
  const auto since_start = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(since_start).count());
}

void SteadyClock::WaitMicroseconds(std::uint32_t microseconds) {
  const std::uint64_t until = Microseconds() + microseconds;
  while (Microseconds() < until) {
  }
}

void SteadyClock::Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
