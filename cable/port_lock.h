#pragma once

#include <cstdint>
#include <string>

#include "cable/cable_options.h"
#include "device/io/file_descriptor.h"
#include "device/io/opening.h"

// "kavro-port-0x378.lock" in `folder`: the lock file of the parallel port
// whose data register is at `address`, the same for every program and user.
std::string PortLockPath(const std::string& folder, std::uint16_t address);

// The one lock of a port reached by its registers (direct I/O, InpOut): its
// lock file in the options' lock folder, refused at once when another of
// our programs holds it, or with --wait waited for until Ctrl+C. The
// parallel-port driver's cable locks its device node instead, as the
// driver's other users do.
Opening<FileDescriptor> LockPortRegisters(const CableOptions& options);
