#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/io/error.h"
#include "device/io/gpio_backend.h"
#include "device/io/ppdev_backend.h"

// Which cable the programs drive, as chosen on their command lines.
struct CableOptions {
  enum class Kind { Ppdev, DirectIo, Gpio, Simulated };

  Kind kind = Kind::Ppdev;
  std::string port_path = kDefaultPpdevPath;
  GpioLines gpio;          // the chip and lines of the GPIO cable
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

// Takes --port DEVICE, --direct-io, --simulate[=STATE], --trace FILE and
// --pace MICROSECONDS out of the arguments (values also as --opt=VALUE).
CableArguments ParseCableArguments(const std::vector<std::string>& args);

extern const char* const kCableOptionsHelp;
