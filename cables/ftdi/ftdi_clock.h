#pragma once

#include <cstdint>

#include "cables/ftdi/ftdi_chip.h"

// How the FTDI chips make SCK from --sck-hz, never faster than asked except
// below the slowest they can go. The real clock is what -v reports.

// Synchronous bit-bang drives a byte at every tick of 16 x the baud rate
// (FTDI's AN232R-01); a bit of the link takes two bytes, MOSI with SCK low
// and then SCK high, each held a tick. The baud rate is a base clock
// (3 MHz; 12 MHz on the high-speed chips) over a divisor in eighths, from 2
// to 16383.875. The chip plays no faster than the USB brings the bytes and
// takes their samples, which only lengthens each half of SCK.
struct BitbangClock {
  std::uint32_t baud = 0;  // for FtdiChip::SetBaudRate
  double sck_hz = 0;       // the SCK its ticks give
  double bytes_per_second = 0;
};
BitbangClock ChooseBitbangClock(FtdiChipType type, std::uint32_t sck_hz);

// The MPSSE's clock with divide-by-5 off: 60 MHz / ((1 + divisor) x 2),
// the divisor from 0 to 65535 (FTDI's AN_108).
struct MpsseClock {
  std::uint16_t divisor = 0;
  double sck_hz = 0;
};
MpsseClock ChooseMpsseClock(std::uint32_t sck_hz);

// A clock as -v says it and --sck-hz compares it: the whole Hz at or above
// it, so that the figure said is one that --sck-hz takes.
std::uint32_t SaidHz(double sck_hz);

// About what the chip's USB carries each way, in bytes a second: full
// speed on the FT232R, high speed on the others.
double UsbBytesPerSecond(FtdiChipType type);
