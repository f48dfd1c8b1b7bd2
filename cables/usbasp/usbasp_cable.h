#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cables/cable_entry.h"
#include "cables/usbasp/usbasp_usb.h"

// What --usbasp sets: the device, by serial number or BUS:ADDRESS; empty
// for the only one plugged in.
struct UsbaspSettings {
  std::string device;

  bool operator==(const UsbaspSettings&) const = default;
};

inline UsbaspSettings& UsbaspSettingsOf(CableOptions& options) {
  return options.settings.Get<UsbaspSettings>();
}
inline const UsbaspSettings& UsbaspSettingsOf(const CableOptions& options) {
  return options.settings.Get<UsbaspSettings>();
}

// A USBasp (16c0:05dc, "USBasp") through libusb-1.0, at --sck-hz. The
// device is the lock: its interface is claimed, one program at a time.
const CableEntry& UsbaspCable();

// "1:5 (serial 0042)", as listings and sentences name a device.
std::string UsbaspDeviceName(const UsbaspInfo& device);

// The device that `wanted` names among those listed; empty `wanted`: the
// only one. None, several without a choice, or none that matches is a Cable
// Error naming what was found.
std::optional<Error> ChooseUsbasp(const std::string& wanted, const UsbaspListing& listing,
                                  UsbaspInfo& chosen);
