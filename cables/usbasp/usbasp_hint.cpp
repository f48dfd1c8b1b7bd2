#include "cables/usbasp/usbasp_hint.h"

#include <cerrno>

std::string UsbaspPlugInHint() {
  return "Plug it in (lsusb lists it as 16c0:05dc), then run the command again.";
}

std::string UsbaspHint(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return "Install the package's udev rule, which gives the user at the computer's seat the "
             "USBasp (16c0:05dc), or add your user to a group that a rule of your own gives it to "
             "(such as plugdev), then plug it in again.";
    case EBUSY:
      return "Another program holds it (another programmer): close that program.";
    case ENODEV:
    case ENOENT:
      return "Check that it is still plugged in (lsusb lists it as 16c0:05dc), then run the command "
             "again.";
    case ENOSYS:
      return "Build the program with libusb-1.0 (Debian's libusb-1.0-0-dev) installed.";
    default:
      return "Unplug the USBasp, plug it in again, then run the command again.";
  }
}
