#pragma once

#include <cstdint>
#include <string>

#include "cables/arduino_isp/serial_port.h"
#include "cables/cable_entry.h"

// The ISP sketch's own rate unless it was rebuilt.
inline constexpr std::uint32_t kDefaultIspBaud = 19200;

// What --arduino-isp and --baud set.
struct ArduinoIspSettings {
  std::string port;
  std::uint32_t baud = kDefaultIspBaud;

  bool operator==(const ArduinoIspSettings&) const = default;
};

inline ArduinoIspSettings& ArduinoIspSettingsOf(CableOptions& options) {
  return options.settings.Get<ArduinoIspSettings>();
}
inline const ArduinoIspSettings& ArduinoIspSettingsOf(const CableOptions& options) {
  return options.settings.Get<ArduinoIspSettings>();
}

// An Arduino board running the ISP sketch, on its serial port: --arduino-isp
// PORT at --baud. The port is opened exclusively (TIOCEXCL and its lock on
// Linux, a COM port's own on Windows); the board's reset at the opening is
// waited out. The sketch makes its own SPI clock: --sck-hz and --pace are
// refused.
const CableEntry& ArduinoIspCable();

// The serial ports the cable opens: the system's, or a test's in their
// place (an empty opener puts the system's back).
void InstallSerialPortOpener(SerialPortOpener open);
