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

  // Transfers kept in flight, so that the chip plays the bytes written while
  // the host still collects what it sent before. Each direction's end in the
  // order submitted; the bytes of each stay put until it has ended. At most
  // one read is in flight: libftdi reads every transfer into one buffer of
  // its own. A write may not end before the chip has played it, so a write
  // whose bytes make replies needs a read in flight that takes them.
  virtual std::optional<Error> SubmitWrite(std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<Error> SubmitRead(std::span<std::uint8_t> bytes) = 0;
  // Waits for the oldest write in flight, or for the read to fill its bytes
  // whole, or fails: a transfer that moves nothing for 5 s has failed, and
  // a failed one has ended.
  virtual std::optional<Error> FinishWrite() = 0;
  virtual std::optional<Error> FinishRead() = 0;
  // Ends every transfer still in flight, whatever it moved: after a failure,
  // before the lines are set once more.
  virtual void CancelTransfers() = 0;

  // One transfer, waited for.
  std::optional<Error> Write(std::span<const std::uint8_t> bytes) {
    std::optional<Error> error = SubmitWrite(bytes);
    return error ? error : FinishWrite();
  }
  std::optional<Error> Read(std::span<std::uint8_t> bytes) {
    std::optional<Error> error = SubmitRead(bytes);
    return error ? error : FinishRead();
  }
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
