#pragma once

#include <string>

#include "device/io/port_opening.h"

inline constexpr const char* kDefaultPpdevPath = "/dev/parport0";

// The port through the kernel's parallel-port driver: no root needed, only
// access to the device node (the lp group on Debian).
PortOpening OpenPpdevPort(const std::string& device_path);
