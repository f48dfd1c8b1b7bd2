#pragma once

#include "cables/cable_entry.h"

// --port-address ADDR, the data register of the cables that reach the port
// by its registers (direct I/O on Linux, InpOut on Windows), added by the
// one of them this system has; `goes_with` ends the refusal of the option
// with another cable.
void AddPortAddressOption(const CableSetup& setup, const std::string& help, const std::string& goes_with);

// Opens the port with `open` and takes its lock file (port_lock.h).
Opening<OpenedCable> OpenPortRegisters(const CableEntry& entry, const CableOptions& options,
                                       Opening<PortBackend> (*open)(std::uint16_t base_address));
