#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cables/usbasp/libusb_calls.h"
#include "cables/usbasp/usbasp_protocol.h"
#include "platform/error.h"
#include "platform/opening.h"

// The USBasps plugged in, through libusb's calls (libusb_calls.h). Each
// failure is an Error of Kind::Cable with the errno of libusb's code and
// the code's name as its reason; the cable's entry words its lead and hint.

// One USBasp as the bus lists it.
struct UsbaspInfo {
  std::uint8_t bus = 0;
  std::uint8_t address = 0;
  std::uint16_t bcd_device = 0;  // the firmware's release, 0x0104 for 1.04
  std::string serial;            // empty where it has none
  // A 16c0:05dc device that could not be opened to read its name: it may
  // be a USBasp.
  std::optional<Error> unreadable;

  bool operator==(const UsbaspInfo&) const = default;
};

struct UsbaspListing {
  std::vector<UsbaspInfo> devices;
  std::optional<Error> error;  // the bus could not be asked
};

struct UsbaspSession;

// An opened USBasp, its interface claimed: the system gives it to one
// program at a time. Closing it is destroying it.
class UsbaspDevice {
 public:
  UsbaspDevice(std::shared_ptr<UsbaspSession> session, LibusbDeviceHandle* handle);
  UsbaspDevice(const UsbaspDevice&) = delete;
  UsbaspDevice& operator=(const UsbaspDevice&) = delete;
  ~UsbaspDevice();

  // The bytes the device answered, or a negative libusb code.
  int In(UsbaspRequest request, std::uint16_t value, std::uint16_t index, std::span<std::uint8_t> data,
         unsigned timeout_ms);
  int Out(UsbaspRequest request, std::uint16_t value, std::uint16_t index,
          std::span<const std::uint8_t> data, unsigned timeout_ms);

 private:
  std::shared_ptr<UsbaspSession> session_;
  LibusbDeviceHandle* handle_;
};

// libusb's context, kept for as long as a device it opened lives.
class UsbaspBus {
 public:
  static Opening<UsbaspBus> Open();

  UsbaspListing List();
  // The one at `device`'s bus and address, its interface claimed.
  Opening<UsbaspDevice> Open(const UsbaspInfo& device);

 private:
  explicit UsbaspBus(std::shared_ptr<UsbaspSession> session) : session_(std::move(session)) {}

  std::shared_ptr<UsbaspSession> session_;
};

// A failure of libusb's call `call` with `code`, as the cable's Error.
Error LibusbFailure(const char* call, int code);
