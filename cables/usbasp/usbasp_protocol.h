#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The USBasp firmware's vendor requests, as its releases publish them:
// bRequest is the function, the instruction bytes or the address and block
// flags go in wValue and wIndex. A request a release lacks answers no byte
// and does nothing.

inline constexpr std::uint16_t kUsbaspVendor = 0x16C0;
inline constexpr std::uint16_t kUsbaspProduct = 0x05DC;
// 16c0:05dc is shared by every device of its kind: the product string says
// which is a USBasp.
inline constexpr const char* kUsbaspProductName = "USBasp";

enum class UsbaspRequest : std::uint8_t {
  kConnect = 1,
  kDisconnect = 2,
  kTransmit = 3,
  kReadFlash = 4,
  kEnableProg = 5,
  kWriteFlash = 6,
  kReadEeprom = 7,
  kSetLongAddress = 9,  // 2007 and later
  kSetIspSck = 10,      // 2009 and later; taken at the next connect
  kGetCapabilities = 127,  // 2011 and later
};

// "TRANSMIT", for sentences.
const char* UsbaspRequestName(UsbaspRequest request);

// bcdDevice as a release: "1.04".
std::string UsbaspRelease(std::uint16_t bcd_device);

// Block flags in the high byte of wIndex, below the page size's bits 8-11.
inline constexpr std::uint8_t kBlockFirst = 1;
inline constexpr std::uint8_t kBlockLast = 2;

// What ENABLEPROG answers: 0 once the target echoed the enable, within the
// firmware's own retries.
inline constexpr std::uint8_t kEnableSucceeded = 0;
inline constexpr std::uint8_t kEnableFailed = 1;

// Reads are at most 255 bytes a request: V-USB takes wLength's low byte.
inline constexpr std::uint32_t kLargestReadBlock = 255;

// An SCK setting of the firmware (SETISPSCK) and the clock it gives.
struct UsbaspSck {
  std::uint8_t setting;
  std::uint32_t hz;
};

// The clock of the firmware that sets none: its fixed 375 kHz, 8 kHz with
// its slow-clock jumper set.
inline constexpr std::uint32_t kUsbaspFixedSckHz = 375000;
inline constexpr std::uint32_t kUsbaspJumperSckHz = 8000;

// The fastest setting at or below `asked_hz`; nothing below the slowest.
std::optional<UsbaspSck> ChooseUsbaspSck(std::uint32_t asked_hz);
// The slowest setting's clock.
std::uint32_t SlowestUsbaspSckHz();
