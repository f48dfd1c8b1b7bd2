#pragma once

#include <cstdint>

// The two registers of the first parallel port that the programmer uses.
inline constexpr std::uint16_t kDataRegister = 0x378;
inline constexpr std::uint16_t kStatusRegister = 0x379;

// One way of reaching the port: a kernel driver, raw I/O, a simulator, a
// recorder. The adapter passes the register addresses above; each backend
// maps them onto whatever it really talks to.
class PortBackend {
 public:
  virtual ~PortBackend() = default;

  virtual void Write(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t Read(std::uint16_t address) = 0;
};
