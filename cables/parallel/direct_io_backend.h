#pragma once

#include <cstdint>

#include "device/port_backend.h"
#include "platform/opening.h"

// The registers from `base_address` (the data register; 0x378 on the first
// port) to the control register two above it, reached with raw port
// instructions: Linux on x86 only, and only for root or a holder of
// CAP_SYS_RAWIO.
Opening<PortBackend> OpenDirectIoPort(std::uint16_t base_address);

// Whether the program runs as root, whom a refusal leaves no permission to
// ask for.
bool RunsAsRoot();

// Linux has it (x86 alone lets it work); elsewhere OpenDirectIoPort
// refuses with the reason.
bool SystemHasDirectIo();
