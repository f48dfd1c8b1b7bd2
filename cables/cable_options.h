#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cables/cable_settings.h"
#include "platform/file_lock.h"

struct CableEntry;

// SCK of the cables that make their own clock: about the parallel port's
// speed by default, so that a target on a slow crystal is as safe as on the
// port; at most a quarter of the ATmega103's fastest crystal (6 MHz).
inline constexpr std::uint32_t kDefaultSckHz = 250000;
inline constexpr std::uint32_t kFastestSckHz = 1500000;

// The cable of the system's own way to the port (cable_table.h): the
// parallel-port driver on Linux, InpOut on Windows.
const CableEntry& DefaultCable();

// Which cable the programs drive, as chosen on their command lines.
struct CableOptions {
  const CableEntry* entry = &DefaultCable();  // a row of the cable table
  // What the cables' own options set, each cable's in a type of its own
  // (PpdevSettings(), GpioSettings(), ...).
  CableSettings settings;
  std::string trace_path;  // empty: no trace
  std::uint32_t pace_microseconds = 0;
  // The clock of the cables that make their own (USB and SPI); each runs
  // at its fastest where it cannot reach this.
  std::uint32_t sck_hz = kDefaultSckHz;
  bool wait_for_cable = false;  // wait while another program holds the port or chip
  // The board's supply in volts (--vcc), for the chip's shortest waits at
  // it (device/waits.h); nothing: the waits right for any supply.
  std::optional<double> supply_volts;
  std::string lock_folder = SystemLockFolder();  // of DirectIo's and InpOut's lock files
  // False for commands that only read the chip: they may run where the
  // lock file cannot be made, and never rewrite an existing state file.
  bool writes_chip = true;

  bool operator==(const CableOptions&) const = default;
};
