#pragma once

#include <string>

// What to do when no FTDI device is plugged in, with where this system
// shows the ones that are: lsusb on Linux, the Device Manager on Windows.
// Each system's file defines it.
std::string FtdiPlugInHint();
