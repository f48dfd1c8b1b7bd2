#pragma once

#include <memory>

#include "cables/ftdi_chip.h"

// FTDI's own driver for its chips on Windows, the D2XX interface.
inline constexpr const char* kD2xxDll = "ftd2xx.dll";

// The FTDI devices through ftd2xx.dll, loaded at each listing and opening
// from beside the program or from the PATH; nothing of it is linked. A
// missing DLL is an Error on kD2xxDll; the driver's failures carry the
// errno that says most about them: ENODEV for a device that is gone,
// EBUSY for one that another program holds, EIO otherwise.
//
// A chip with several ports (FT2232H) is listed once, by its first port,
// under the serial number written on it, as libftdi lists it; the driver
// itself lists each port with a letter after the serial number.
std::unique_ptr<FtdiBus> MakeD2xxBus();
