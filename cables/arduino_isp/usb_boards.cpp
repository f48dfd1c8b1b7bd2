#include "cables/arduino_isp/serial_boards.h"

#include <array>

namespace {

struct KnownBoard {
  std::uint16_t vendor;
  std::uint16_t product;  // 0: any of the vendor's
  const char* what;
};

// The boards that the ISP sketch usually runs on, by the USB ids their
// serial ports show.
constexpr std::array<KnownBoard, 10> kKnownBoards{{
    {0x2341, 0x0043, "an Arduino Uno"},
    {0x2341, 0x0001, "an Arduino Uno"},
    {0x2341, 0x0010, "an Arduino Mega 2560"},
    {0x2341, 0x0042, "an Arduino Mega 2560"},
    {0x2341, 0x8036, "an Arduino Leonardo"},
    {0x2341, 0, "an Arduino board"},
    {0x2A03, 0, "an Arduino board"},
    {0x1A86, 0x7523, "a CH340 serial chip, as on many Uno and Nano clones"},
    {0x0403, 0x6001, "an FTDI FT232R serial chip, as on the Nano and older boards"},
    {0x10C4, 0xEA60, "a CP210x serial chip, as on some clones"},
}};

}  // namespace

std::optional<std::string> BoardOfUsbIds(std::uint16_t vendor, std::uint16_t product) {
  for (const KnownBoard& board : kKnownBoards) {
    if (board.vendor == vendor && (board.product == 0 || board.product == product)) {
      return board.what;
    }
  }
  return std::nullopt;
}

