#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cables/cable_options.h"
#include "platform/file_descriptor.h"
#include "platform/opening.h"

// The parallel port's locks, whose waits Ctrl+C ends on every system
// (file_lock.h); the other families lock their own devices (GPIO lines are
// their own lock, gpio_cable.h).

// "kavro-port-0x378.lock" in `folder`: the lock file of the parallel port
// whose data register is at `address`, the same for every program and user.
std::string PortLockPath(const std::string& folder, std::uint16_t address);

// The lock of the parallel-port driver's port: a `flock` on its device
// node, as the driver's other users take it, refused at once or waited for
// as the options say; `node` is the --port or, for a look, another.
std::optional<Error> LockPortNode(const FileDescriptor& node, const std::string& path, bool wait);

// The lock of a port reached by its registers (direct I/O, InpOut), its
// data register at `address`: its lock file in the options' lock folder,
// refused at once when another of our programs holds it, or with --wait
// waited for until Ctrl+C.
Opening<FileDescriptor> LockPortRegisters(const CableOptions& options, std::uint16_t address);
