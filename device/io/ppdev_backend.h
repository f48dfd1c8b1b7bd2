#pragma once

#include <string>

#include "device/io/opening.h"
#include "device/io/port_backend.h"

inline constexpr const char* kDefaultPpdevPath = "/dev/parport0";

// The port through the kernel's parallel-port driver: no root needed, only
// access to the device node (the lp group on Debian). The port is locked
// against our other programs first, so that a second one is refused (or,
// with `wait`, waits) instead of blocking in the driver's claim.
Opening<PortBackend> OpenPpdevPort(const std::string& device_path, bool wait);

// Linux has the driver; elsewhere OpenPpdevPort refuses with the reason.
bool SystemHasPpdev();
