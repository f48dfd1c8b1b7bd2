#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/opening.h"

// The FTDI chip as the FTDI cable needs it: libftdi on Linux, the D2XX
// DLL on Windows, a fake on the simulated chip in tests. Everything above
// this seam (choosing the device, the pins, bit-bang and MPSSE) is the same
// on both systems.

enum class FtdiChipType { kFt232R, kFt232H, kFt2232H, kOther };

// One FTDI device plugged in, as the bus lists it.
struct FtdiDeviceInfo {
  FtdiChipType type = FtdiChipType::kOther;
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  unsigned index = 0;  // among the devices of this vendor and product, from 0
  std::string description;
  std::string serial;
  // Where it is on the bus, unique while it stays plugged in: "001/007"
  // (bus and device number, as lsusb shows them), the driver's location id
  // on Windows; empty where the bus does not say.
  std::string bus_address = {};
  // What the listing found in the way of opening it: a Kind::Cable Error
  // with EACCES (the user may not) or EBUSY (another program holds it),
  // and the bus's own remedy where it words one.
  std::optional<Error> obstacle = {};

  // The same device, whatever stands in its way now.
  bool operator==(const FtdiDeviceInfo& other) const {
    return type == other.type && vendor == other.vendor && product == other.product &&
           index == other.index && description == other.description && serial == other.serial &&
           bus_address == other.bus_address;
  }
};

enum class FtdiBitMode { kReset, kSyncBitbang, kMpsse };

// The opened chip's first port (channel A of an FT2232H). Each failure is
// an Error of Kind::Cable with the errno that says why where there is one
// (EACCES, EBUSY, ENODEV, ...) or a reason; its lead and hint are the
// cable's (ftdi_cable.cpp), unless the system's side sets its own. Closing
// the chip is destroying it.
class FtdiChip {
 public:
  virtual ~FtdiChip() = default;

  // `outputs`: the pins driven, a bit each; the others are inputs.
  virtual std::optional<Error> SetBitMode(std::uint8_t outputs, FtdiBitMode mode) = 0;
  // The baud rate as FTDI's data sheets define it: in synchronous
  // bit-bang the chip drives a byte at 16 times it. The link sets it while
  // the chip is still in its reset mode, before bit-bang, as libftdi
  // scales a rate given in bit-bang mode.
  virtual std::optional<Error> SetBaudRate(std::uint32_t baud) = 0;
  virtual std::optional<Error> SetLatencyTimer(std::uint8_t milliseconds) = 0;
  // Drops what either direction still holds.
  virtual std::optional<Error> Purge() = 0;
  virtual std::optional<Error> Write(std::span<const std::uint8_t> bytes) = 0;
  // Waits until `bytes` is filled whole, or fails: a chip that sends
  // nothing back for seconds has failed.
  virtual std::optional<Error> Read(std::span<std::uint8_t> bytes) = 0;
};

struct FtdiListing {
  std::vector<FtdiDeviceInfo> devices;
  std::optional<Error> error;  // the bus could not be asked
};

// The FTDI devices of this machine: the bus is kept for as long as a chip
// it opened lives.
class FtdiBus {
 public:
  virtual ~FtdiBus() = default;

  virtual FtdiListing List() = 0;
  virtual Opening<FtdiChip> Open(const FtdiDeviceInfo& device) = 0;
};
