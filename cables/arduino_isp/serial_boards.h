#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cables/cable_entry.h"

// What a USB device's ids say of it as a programmer: "an Arduino Uno", "a
// CH340 serial chip, as on many Uno and Nano clones"; nothing where they
// name no board.
std::optional<std::string> BoardOfUsbIds(std::uint16_t vendor, std::uint16_t product);

// `kavro-cli cables`: the serial ports that may be boards, each with what
// the system says it is (Linux: the USB ids in sysfs of /dev/ttyACM* and
// /dev/ttyUSB*; Windows: the COM ports). Nothing is opened: opening a
// board's port resets it.
void ListSerialBoards(const CableLookout& lookout, std::ostream& out);
