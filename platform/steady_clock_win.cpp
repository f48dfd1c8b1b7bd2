#include <windows.h>
#include <timeapi.h>

#include "platform/pace_wait.h"
#include "platform/steady_clock.h"

// The performance counter: GetTickCount64 moves in steps of 10 to 16 ms,
// far too coarse for the waits.
namespace {

std::int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

std::int64_t CountsPerSecond() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER counts;
    QueryPerformanceFrequency(&counts);
    return counts.QuadPart;
  }();
  return frequency;
}

// Counts since `start` in units of 1/`per_second` s, without overflowing
// for a counter that has run for years.
std::uint64_t SinceStart(std::int64_t start, std::int64_t per_second) {
  const std::int64_t counts = Now() - start;
  const std::int64_t frequency = CountsPerSecond();
  return static_cast<std::uint64_t>(counts / frequency * per_second +
                                    counts % frequency * per_second / frequency);
}

}  // namespace

SteadyClock::SteadyClock() : start_(Now()) {}

std::uint32_t SteadyClock::Milliseconds() {
  return static_cast<std::uint32_t>(SinceStart(start_, 1'000));
}

std::uint64_t SteadyClock::Microseconds() { return SinceStart(start_, 1'000'000); }

// A sleep here lasts whole ticks of the 1 ms timer, so a pace of a few
// milliseconds may last up to one longer: still the least it must be.
void SteadyClock::WaitMicroseconds(std::uint32_t microseconds) {
  WaitPace(
      microseconds, [this] { return Microseconds(); },
      [this](std::uint64_t stretch) { this->Sleep(static_cast<std::uint32_t>(stretch / 1000)); });
}

// The system's timer ticks every 15.6 ms unless asked for 1 ms, and a
// sleep lasts whole ticks: the finer timer is asked for while sleeping.
void SteadyClock::Sleep(std::uint32_t milliseconds) {
  timeBeginPeriod(1);
  ::Sleep(milliseconds);
  timeEndPeriod(1);
}
