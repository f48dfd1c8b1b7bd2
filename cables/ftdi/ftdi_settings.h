#pragma once

#include <optional>
#include <string>

// Which way the FTDI cable drives the chip's first port.
enum class FtdiMode {
  kByChip,   // bit-bang on an FT232R, MPSSE on an FT232H or FT2232H
  kBitbang,  // synchronous bit-bang
  kMpsse,    // the MPSSE's clock-data-bytes commands
};

// The cable's four signals as bit numbers of the chip's first port.
struct FtdiPins {
  unsigned reset = 0;
  unsigned clock = 0;
  unsigned mosi = 0;
  unsigned miso = 0;

  bool operator==(const FtdiPins&) const = default;
};

// What --ftdi, --ftdi-pins and --ftdi-mode set.
struct FtdiChoice {
  std::string device = {};                  // empty: the one FTDI device plugged in
  std::optional<FtdiPins> pins = std::nullopt;  // none given: the mode's own
  FtdiMode mode = FtdiMode::kByChip;

  bool operator==(const FtdiChoice&) const = default;
};
