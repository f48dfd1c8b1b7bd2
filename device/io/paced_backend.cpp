#include "device/io/paced_backend.h"

PacedBackend::PacedBackend(PortBackend& inner, Clock& clock, std::uint32_t microseconds_per_access)
    : inner_(inner), clock_(clock), microseconds_per_access_(microseconds_per_access) {}

void PacedBackend::Write(std::uint16_t address, std::uint8_t value) {
  inner_.Write(address, value);
  clock_.WaitMicroseconds(microseconds_per_access_);
}

std::uint8_t PacedBackend::Read(std::uint16_t address) {
  const std::uint8_t value = inner_.Read(address);
  clock_.WaitMicroseconds(microseconds_per_access_);
  return value;
}
