#pragma once

#include <functional>
#include <memory>

#include "cables/ftdi/ftdi_chip.h"

// The FTDI devices of this system: libftdi on Linux, the D2XX DLL on
// Windows; where the build has neither, a bus whose every call fails with
// ENOSYS. Each system's file defines it.
std::unique_ptr<FtdiBus> OpenFtdiBus();

// What the FTDI cable asks for its bus, for opening and for the listing:
// OpenFtdiBus, or a test's bus in its place.
using FtdiBusOpener = std::function<std::unique_ptr<FtdiBus>()>;
