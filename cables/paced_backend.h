#pragma once

#include <cstdint>

#include "device/port_backend.h"
#include "platform/clock.h"

// Waits a fixed time after every access, for targets whose clock is too slow
// to follow the port at full speed. The accesses themselves do not change.
// A long pace is waited in slices, so that an interruption ends it within
// one; once one is requested the accesses are no longer paced, and the
// command reaches its next check for the request at once.
class PacedBackend final : public PortBackend {
 public:
  PacedBackend(PortBackend& inner, Clock& clock, std::uint32_t microseconds_per_access);

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override;

 private:
  void Pace();

  PortBackend& inner_;
  Clock& clock_;
  std::uint32_t microseconds_per_access_;
};
