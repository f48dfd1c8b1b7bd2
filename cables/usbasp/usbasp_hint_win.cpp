#include <cerrno>

#include "cables/usbasp/usbasp_hint.h"

std::string UsbaspPlugInHint() {
  return "Plug it in (the Device Manager shows it as USBasp), then run the command again.";
}

std::string UsbaspHint(int error_number) {
  switch (error_number) {
    case EACCES:
      // WinUSB gives a device to one handle at a time.
      return "Another program holds it (another programmer): close that program. Where none does, "
             "the USBasp has no driver that libusb can use: give it the WinUSB or libusbK driver "
             "(a driver installer for libusb devices does it; choose the USBasp, 16c0:05dc, and "
             "WinUSB), then plug it in again.";
    case ENOTSUP:
    case ENOENT:
      return "Windows has no driver of its own for the USBasp: give it the WinUSB or libusbK driver "
             "(a driver installer for libusb devices does it; choose the USBasp, 16c0:05dc, and "
             "WinUSB), then plug it in again.";
    case EBUSY:
      return "Another program holds it (another programmer): close that program.";
    case ENODEV:
      return "Check that it is still plugged in (the Device Manager shows it as USBasp), then run "
             "the command again.";
    default:
      return "Unplug the USBasp, plug it in again, then run the command again.";
  }
}
