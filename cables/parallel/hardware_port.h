#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "device/port_backend.h"

// The first parallel port's data register; the status register is the next.
inline constexpr std::uint16_t kDefaultPortAddress = kDataRegister;

// The register of the port at `base_address` that stands for the adapter's
// `address` (port_wiring.h): the data register at the base, the status
// register above it.
inline std::uint16_t PortRegister(std::uint16_t base_address, std::uint16_t address) {
  return static_cast<std::uint16_t>(base_address + (address - kDataRegister));
}

// "0x378": a port address as the messages show it.
inline std::string PortAddressText(std::uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
  return text;
}
