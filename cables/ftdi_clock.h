#pragma once

#include <cstdint>

#include "cables/ftdi_chip.h"

// How the FTDI chips make SCK from --sck-hz, never faster than asked except
// below the slowest they can go. The real clock is what -v reports.

// Synchronous bit-bang drives a byte at every tick of 16 x the baud rate
// (FTDI's AN232R-01); a bit of the link takes three bytes, as it takes the
// parallel port three writes. The baud rate is a base clock (3 MHz; 12 MHz
// on the high-speed chips) over a divisor in eighths, from 2 to 16383.875.
struct BitbangClock {
  std::uint32_t baud = 0;    // for FtdiChip::SetBaudRate
  std::uint32_t sck_hz = 0;  // the SCK it gives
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
