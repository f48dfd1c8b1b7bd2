#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/io/error.h"
#include "device/io/hardware_port.h"
#include "device/io/ppdev_backend.h"

// Which cable the programs drive, as chosen on their command lines.
struct CableOptions {
  enum class Kind { Ppdev, DirectIo, InpOut, Simulated };

  // The system's own way to the port: the parallel-port driver on Linux,
  // InpOut on Windows.
  static Kind DefaultKind();

  Kind kind = DefaultKind();
  std::string port_path = kDefaultPpdevPath;
  std::uint16_t port_address = kDefaultPortAddress;  // the data register, for DirectIo and InpOut
  std::string state_path;  // the simulator's state file; empty: a fresh chip, not kept
  std::string trace_path;  // empty: no trace
  std::uint32_t pace_microseconds = 0;
  bool wait_for_cable = false;  // wait while another program holds the port or chip
  // False for commands that only read the chip: they may run where the
  // lock file cannot be made, and never rewrite an existing state file.
  bool writes_chip = true;
};

struct CableArguments {
  CableOptions options;
  std::vector<std::string> rest;  // every argument that is not a cable option, in order
  std::optional<Error> error;     // set when the cable options made no sense
};

// Takes --port DEVICE, --direct-io, --port-address ADDR, --simulate[=STATE],
// --trace FILE and --pace MICROSECONDS out of the arguments (values also as
// --opt=VALUE). Options for a way to the port that the system lacks are
// refused.
CableArguments ParseCableArguments(const std::vector<std::string>& args);

// Reads the value of --port-address: a hexadecimal data register address,
// with or without 0x ("0x378", "D010"), from 0x1 to 0xFFFD so that the
// status and control registers above it exist. A Usage error otherwise.
std::optional<Error> ParsePortAddress(const std::string& text, std::uint16_t& address);

// The help's lines for the options above, as this system offers them.
extern const std::string kCableOptionsHelp;
