#pragma once

#include <cstdint>

#include "device/port_backend.h"
#include "platform/opening.h"

// The InpOut driver's DLL, which reaches the port registers on Windows.
inline constexpr const char* kInpOutDll = "inpoutx64.dll";

// The port through inpoutx64.dll, loaded now from beside the program or
// from the PATH; nothing of it is linked. The adapter's registers
// (port_wiring.h) are moved to `base_address` and the one above it. A
// driver that is not running is ENODEV; the DLL's own failures have no
// errno. The cable locks the port (port_lock.h).
Opening<PortBackend> OpenInpOutPort(std::uint16_t base_address);

// Windows has it; elsewhere OpenInpOutPort refuses with the reason.
bool SystemHasInpOut();
