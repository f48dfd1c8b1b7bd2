#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cables/cable_entry.h"
#include "cables/parallel/hardware_port.h"

// What --port-address sets: the data register.
struct PortRegisterAddress {
  std::uint16_t address = kDefaultPortAddress;

  bool operator==(const PortRegisterAddress&) const = default;
};

inline PortRegisterAddress& PortAddressSettings(CableOptions& options) {
  return options.settings.Get<PortRegisterAddress>();
}
inline const PortRegisterAddress& PortAddressSettings(const CableOptions& options) {
  return options.settings.Get<PortRegisterAddress>();
}

// Reads the value of --port-address: a hexadecimal data register address,
// with or without 0x ("0x378", "D010"), from 0x1 to 0xFFFD so that the
// status and control registers above it exist. A Usage error otherwise.
std::optional<Error> ParsePortAddress(const std::string& text, std::uint16_t& address);

// --port-address ADDR, the data register of the cables that reach the port
// by its registers (direct I/O on Linux, InpOut on Windows), added by the
// one of them this system has; `goes_with` ends the refusal of the option
// with another cable.
void AddPortAddressOption(const CableSetup& setup, const std::string& help, const std::string& goes_with);

// Opens the port with `open` and takes its lock file (port_lock.h).
Opening<OpenedCable> OpenPortRegisters(const CableEntry& entry, const CableOptions& options,
                                       Opening<PortBackend> (*open)(std::uint16_t base_address));
