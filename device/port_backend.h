#pragma once

#include <cstdint>
#include <optional>

#include "device/port_wiring.h"
#include "platform/error.h"

// One way of reaching the port: a kernel driver, raw I/O, a simulator, a
// recorder. The adapter passes the register addresses of port_wiring.h;
// each backend maps them onto whatever it really talks to.
class PortBackend {
 public:
  virtual ~PortBackend() = default;

  virtual void Write(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t Read(std::uint16_t address) = 0;

  // The first access that failed since the last call, which forgets it.
  // A failed access does not stop the next ones: the command goes on to
  // its next confirmation, which fails, and its report adds this. Backends
  // whose accesses cannot fail have none.
  virtual std::optional<Error> TakeFailure() { return std::nullopt; }
};
