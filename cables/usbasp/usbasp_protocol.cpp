#include "cables/usbasp/usbasp_protocol.h"

#include <array>

namespace {

// SETISPSCK's settings, slowest first (0 is the firmware's own choice,
// which the cable never leaves it).
constexpr std::array<UsbaspSck, 12> kSettings{{
    {1, 500},
    {2, 1000},
    {3, 2000},
    {4, 4000},
    {5, 8000},
    {6, 16000},
    {7, 32000},
    {8, 93750},
    {9, 187500},
    {10, 375000},
    {11, 750000},
    {12, 1500000},
}};

}  // namespace

std::optional<UsbaspSck> ChooseUsbaspSck(std::uint32_t asked_hz) {
  std::optional<UsbaspSck> chosen;
  for (const UsbaspSck& sck : kSettings) {
    if (sck.hz <= asked_hz) {
      chosen = sck;
    }
  }
  return chosen;
}

std::uint32_t SlowestUsbaspSckHz() { return kSettings.front().hz; }

const char* UsbaspRequestName(UsbaspRequest request) {
  switch (request) {
    case UsbaspRequest::kConnect:
      return "CONNECT";
    case UsbaspRequest::kDisconnect:
      return "DISCONNECT";
    case UsbaspRequest::kTransmit:
      return "TRANSMIT";
    case UsbaspRequest::kReadFlash:
      return "READFLASH";
    case UsbaspRequest::kEnableProg:
      return "ENABLEPROG";
    case UsbaspRequest::kWriteFlash:
      return "WRITEFLASH";
    case UsbaspRequest::kReadEeprom:
      return "READEEPROM";
    case UsbaspRequest::kSetLongAddress:
      return "SETLONGADDRESS";
    case UsbaspRequest::kSetIspSck:
      return "SETISPSCK";
    case UsbaspRequest::kGetCapabilities:
      return "GETCAPABILITIES";
  }
  return "a request";
}

std::string UsbaspRelease(std::uint16_t bcd_device) {
  std::string text;
  const auto digit = [](unsigned nibble) { return static_cast<char>(nibble < 10 ? '0' + nibble : 'a' + nibble - 10); };
  if ((bcd_device >> 12) != 0) {
    text += digit(bcd_device >> 12);
  }
  text += digit((bcd_device >> 8) & 0xF);
  text += '.';
  text += digit((bcd_device >> 4) & 0xF);
  text += digit(bcd_device & 0xF);
  return text;
}
