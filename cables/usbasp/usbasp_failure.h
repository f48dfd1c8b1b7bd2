#pragma once

#include <string>

#include "platform/error.h"

// The USBasp cable's failures once it is open, in its own words.

// A request that libusb failed: unplugged, its USB gone, a firmware that
// hangs.
Error UsbaspFailureInUse(const std::string& device_name, const Error& cause);

// An answer that no USBasp firmware gives (`what`: "TRANSMIT gave 2 bytes,
// not 4"): it is not a USBasp, or not a working one, and nothing it said is
// taken for the chip's.
Error UsbaspGarbage(const std::string& device_name, const std::string& what);
