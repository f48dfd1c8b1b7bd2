#pragma once

#include <optional>
#include <string>

#include "cables/cable_entry.h"
#include "cables/spidev/spi_bus.h"

// What --spidev and --spi-reset set: the bus's node, and the chip and line
// that carry /RES.
struct SpidevSettings {
  std::string node;
  std::string reset_chip;
  unsigned reset_line = 0;

  bool operator==(const SpidevSettings&) const = default;
};

inline SpidevSettings& SpidevSettingsOf(CableOptions& options) {
  return options.settings.Get<SpidevSettings>();
}
inline const SpidevSettings& SpidevSettingsOf(const CableOptions& options) {
  return options.settings.Get<SpidevSettings>();
}

// The SPI bus through the kernel's spidev interface, with /RES on a GPIO
// line: --spidev DEVICE --spi-reset CHIP:LINE, SCK at --sck-hz. The kernel
// gives the reset line to one request at a time, so that line is the lock:
// a second program is refused at once (EBUSY), --wait or not.
const CableEntry& SpidevCable();

// --spi-reset CHIP:LINE, for example gpiochip0:25.
std::optional<Error> ParseSpiReset(const std::string& text, SpidevSettings& settings);

// The buses the cable opens, for its link and for `kavro-cli cables`: the
// kernel's, or a test's stand-ins in their place (an empty opener puts the
// kernel's back).
void InstallSpiBusOpener(SpiBusOpener open);
