#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/opening.h"

// The few things the Arduino cable asks of a serial port, in front of the
// system's (termios on Linux, a COM port on Windows) so that tests can put
// one of their own there.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Writes all of `bytes`: 0, or the errno of the failure (EIO once the
  // port hung up).
  virtual int Write(std::span<const std::uint8_t> bytes) = 0;
  // Takes what has arrived, at most `destination.size()` bytes, without
  // waiting; `count` is how many (0 when nothing has): 0, or the errno of
  // the failure (EIO once the port hung up).
  virtual int Read(std::span<std::uint8_t> destination, std::size_t& count) = 0;
};

// How a serial port is opened: its name (/dev/ttyACM0, COM3), 8N1 at
// `baud`, exclusive (`wait`: for as long as another of our programs holds
// it). Opening it raises DTR, which resets most boards.
using SerialPortOpener =
    std::function<Opening<SerialPort>(const std::string& name, std::uint32_t baud, bool wait)>;

// The system's: an Error of Kind::Cable with the errno of the opening (not
// worded), or ChipInUse where another of our programs holds it.
Opening<SerialPort> OpenSerialPort(const std::string& name, std::uint32_t baud, bool wait);
