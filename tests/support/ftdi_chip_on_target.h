#pragma once

// An FTDI chip's first port as the pins of a parallel-port cable: what the
// chip does with the bytes the host writes, in synchronous bit-bang or as
// the MPSSE, shown to a target that sees the port's registers
// (device/port_wiring.h), such as the simulated ATmega103. The bytes the
// chip sends back queue here for the host to read. Shared by the fakes of
// the FTDI seam: the libftdi fake and the stand-in ftd2xx.dll.
//
// - Synchronous bit-bang: for each byte written the chip first samples all
//   eight pins, then drives the output pins with the byte; the sample
//   queues. Samples are thus one byte behind.
// - MPSSE: the low-byte GPIO commands (0x80 set, 0x81 read), the clock and
//   setup commands (taken, not modelled), and the data-shifting commands
//   0x10-0x3F on ADBUS0 (SK), 1 (DO) and 2 (DI): a bit puts DO out with SK
//   low, raises SK (the target samples DO) and lowers it again (the target
//   moves DI); DI is read after the rising or, with 0x04, the falling edge.
//   Shifting that does not put DO out on the falling edge and read DI on
//   the rising one (SPI mode 0, as the target needs) is carried out but
//   counted as stray. Other opcodes answer 0xFA and the opcode, as the chip
//   does for those it does not know. A command may end in a later write.
// - Reset mode: the pins are the UART's again and idle high, so /RES is
//   released.
// Pins that are not outputs read high (the chip's pull-ups), except the
// MISO pin, which reads the target's MISO.

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "cables/ftdi_chip.h"
#include "device/port_backend.h"

// The bit numbers of the chip's first port that the target's lines are on.
struct FtdiTargetWiring {
  unsigned reset = 4;
  unsigned clock = 0;
  unsigned mosi = 2;
  unsigned miso = 1;

  bool operator==(const FtdiTargetWiring&) const = default;
};

// The wirings the FTDI cable assumes by default.
inline constexpr FtdiTargetWiring kFtdiBitbangWiring{4, 0, 2, 1};
inline constexpr FtdiTargetWiring kFtdiMpsseWiring{3, 0, 1, 2};

class FtdiChipOnTarget {
 public:
  FtdiChipOnTarget(PortBackend& target, FtdiTargetWiring wiring);

  void SetBitMode(std::uint8_t outputs, FtdiBitMode mode);
  void Write(std::span<const std::uint8_t> bytes);

  // What the chip sent and the host has not read yet.
  std::deque<std::uint8_t>& Sent() { return sent_; }

  FtdiBitMode Mode() const { return mode_; }
  void SetWiring(FtdiTargetWiring wiring) { wiring_ = wiring; }
  // Bytes written in reset mode, MPSSE opcodes it answers with 0xFA, and
  // shifting commands on the wrong edges.
  std::uint64_t StrayBytes() const { return stray_bytes_; }

 private:
  static constexpr std::uint8_t kMpsseBadCommand = 0xFA;

  std::uint8_t Pins();
  void Drive(std::uint8_t levels);
  void ShowTarget();
  void RunMpsse();
  // The length of the MPSSE command that `command` starts with; 0 while
  // even its length is not all there.
  static std::size_t MpsseCommandLength(std::span<const std::uint8_t> command);
  void RunMpsseCommand(std::span<const std::uint8_t> command);
  void ShiftData(std::span<const std::uint8_t> command);
  bool ShiftBit(bool out, bool read_on_falling_edge);

  PortBackend& target_;
  FtdiTargetWiring wiring_;
  FtdiBitMode mode_ = FtdiBitMode::kReset;
  std::uint8_t outputs_ = 0;
  std::uint8_t levels_ = 0xFF;
  std::vector<std::uint8_t> pending_;  // an MPSSE command not yet all written
  std::deque<std::uint8_t> sent_;
  std::uint64_t stray_bytes_ = 0;
};
