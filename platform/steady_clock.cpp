#include "platform/steady_clock.h"

#include <chrono>
#include <thread>

#include "platform/pace_wait.h"

namespace {

using Host = std::chrono::steady_clock;

std::int64_t Now() { return Host::now().time_since_epoch().count(); }

Host::duration SinceStart(std::int64_t start) { return Host::duration(Now() - start); }

}  // namespace

SteadyClock::SteadyClock() : start_(Now()) {}

std::uint32_t SteadyClock::Milliseconds() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SinceStart(start_)).count());
}

std::uint64_t SteadyClock::Microseconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(SinceStart(start_)).count());
}

void SteadyClock::WaitMicroseconds(std::uint32_t microseconds) {
  WaitPace(
      microseconds, [this] { return Microseconds(); },
      [](std::uint64_t stretch) { std::this_thread::sleep_for(std::chrono::microseconds(stretch)); });
}

void SteadyClock::Sleep(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
