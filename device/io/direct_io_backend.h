#pragma once

#include "device/io/opening.h"
#include "device/io/port_backend.h"

// The registers at 0x378-0x37A reached with raw port instructions: Linux on
// x86 only, and only for root or a holder of CAP_SYS_RAWIO.
Opening<PortBackend> OpenDirectIoPort();
