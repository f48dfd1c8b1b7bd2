#pragma once

#include <cstdint>

#include "device/io/port_wiring.h"

// One way of reaching the port: a kernel driver, raw I/O, a simulator, a
// recorder. The adapter passes the register addresses of port_wiring.h;
// each backend maps them onto whatever it really talks to.
class PortBackend {
 public:
  virtual ~PortBackend() = default;

  virtual void Write(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t Read(std::uint16_t address) = 0;
};
