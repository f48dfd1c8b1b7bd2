#pragma once

#include "cables/cable_entry.h"
#include "cables/gpio/gpio_backend.h"

// What --gpio sets: the chip and its lines.
inline GpioLines& GpioSettings(CableOptions& options) {
  return options.settings.Get<GpioLines>();
}
inline const GpioLines& GpioSettings(const CableOptions& options) {
  return options.settings.Get<GpioLines>();
}

// GPIO lines through the kernel's GPIO character device (libgpiod):
// --gpio CHIP:RES,MOSI,SCK,MISO. The kernel gives a line to one request at
// a time, so the lines are the lock: a second program is refused at once
// (EBUSY), --wait or not.
const CableEntry& GpioCable();

// The chips the cable opens, for its lines and for `kavro-cli cables`: the
// kernel's, or a test's stand-ins in their place (an empty opener puts the
// kernel's back).
void InstallGpioChipOpener(GpioChipOpener open);
// A chip through the installed opener, for a cable with a GPIO line of its
// own (the SPI cable's /RES).
Opening<GpioChip> OpenInstalledGpioChip(const std::string& name);
