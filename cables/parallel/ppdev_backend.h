#pragma once

#include <functional>
#include <optional>
#include <string>

#include "device/port_backend.h"
#include "platform/file_descriptor.h"
#include "platform/opening.h"

inline constexpr const char* kDefaultPpdevPath = "/dev/parport0";

// The port through the kernel's parallel-port driver: no root needed, only
// access to the device node (the lp group on Debian). The node is handed to
// `lock` once it is known to be a parallel port and before the driver's
// claim, so that a second program of ours is refused (or waits) instead of
// blocking in the claim; its Error is the opening's.
using NodeLock = std::function<std::optional<Error>(const FileDescriptor& node)>;
Opening<PortBackend> OpenPpdevPort(const std::string& device_path, const NodeLock& lock);

// What OpenPpdevPort would refuse before the driver's claim, for a look at
// the port: the claim is never asked for, as it waits for whatever other
// driver holds the port. The lock is given back at once.
std::optional<Error> ProbePpdevPort(const std::string& device_path, const NodeLock& lock);

// Linux has the driver; elsewhere OpenPpdevPort refuses with the reason.
bool SystemHasPpdev();
