#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cables/gpio_backend.h"
#include "cables/hardware_port.h"
#include "cables/ppdev_backend.h"
#include "platform/error.h"
#include "platform/file_lock.h"

struct CableEntry;

// The cable of the system's own way to the port (cable_table.h): the
// parallel-port driver on Linux, InpOut on Windows.
const CableEntry& DefaultCable();

// How long the simulated chip stays busy after each self-timed operation,
// in milliseconds, where the user gave a time of its own.
struct SimulatedBusyTimes {
  std::optional<std::uint32_t> page_ms;
  std::optional<std::uint32_t> erase_ms;
  std::optional<std::uint32_t> lock_ms;

  bool operator==(const SimulatedBusyTimes&) const = default;
};

// How the simulated chip misbehaves, as asked for on the command line; a
// fresh SimulatorFaults is a chip that works.
struct SimulatorFaults {
  bool absent = false;                                // no chip on the cable at all
  std::optional<std::array<std::uint8_t, 3>> signature;  // the chip answers with this one
  std::optional<std::uint64_t> unplug_after;          // the cable drops after that many instructions
  std::optional<bool> stuck_miso;                     // MISO reads this level whatever the chip drives
  SimulatedBusyTimes busy;                            // a chip slower or faster than published

  bool operator==(const SimulatorFaults&) const = default;
};

// Which cable the programs drive, as chosen on their command lines.
struct CableOptions {
  const CableEntry* entry = &DefaultCable();  // a row of the cable table
  std::string port_path = kDefaultPpdevPath;
  std::uint16_t port_address = kDefaultPortAddress;  // the data register, for DirectIo and InpOut
  GpioLines gpio;          // the chip and lines of the GPIO cable
  std::string state_path;  // the simulator's state file; empty: a fresh chip, not kept
  std::string trace_path;  // empty: no trace
  std::uint32_t pace_microseconds = 0;
  bool wait_for_cable = false;  // wait while another program holds the port or chip
  std::string lock_folder = SystemLockFolder();  // of DirectIo's and InpOut's lock files
  // False for commands that only read the chip: they may run where the
  // lock file cannot be made, and never rewrite an existing state file.
  bool writes_chip = true;
  SimulatorFaults faults;  // only with the simulator

  bool operator==(const CableOptions&) const = default;
};

// Reads the value of --port-address: a hexadecimal data register address,
// with or without 0x ("0x378", "D010"), from 0x1 to 0xFFFD so that the
// status and control registers above it exist. A Usage error otherwise.
std::optional<Error> ParsePortAddress(const std::string& text, std::uint16_t& address);
