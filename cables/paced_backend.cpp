#include "cables/paced_backend.h"

#include <algorithm>

#include "platform/interruption.h"

namespace {

// Well inside the tenth of a second in which Ctrl+C must take effect.
constexpr std::uint32_t kSliceMicroseconds = 50'000;

}  // namespace

PacedBackend::PacedBackend(PortBackend& inner, Clock& clock, std::uint32_t microseconds_per_access)
    : inner_(inner), clock_(clock), microseconds_per_access_(microseconds_per_access) {}

void PacedBackend::Write(std::uint16_t address, std::uint8_t value) {
  inner_.Write(address, value);
  Pace();
}

std::uint8_t PacedBackend::Read(std::uint16_t address) {
  const std::uint8_t value = inner_.Read(address);
  Pace();
  return value;
}

void PacedBackend::Pace() {
  for (std::uint32_t left = microseconds_per_access_; left > 0 && !InterruptRequested();) {
    const std::uint32_t slice = std::min(left, kSliceMicroseconds);
    clock_.WaitMicroseconds(slice);
    left -= slice;
  }
}
