#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "device/link.h"
#include "platform/opening.h"

// The few things the SPI cable asks of an SPI bus, in front of the kernel's
// spidev interface so that tests can put a bus of their own there.
class SpiBus {
 public:
  virtual ~SpiBus() = default;

  // Mode 0 (SCK idle low, data sampled on the rising edge), most
  // significant bit first: 0, or the errno of the refusal (EINVAL where
  // the controller took another mode).
  virtual int SetMode0() = 0;
  // Eight bits a word: 0, or the errno of the refusal.
  virtual int SetEightBitWords() = 0;
  // SCK at `hz` at most: 0, or the errno of the refusal; `taken` is the
  // speed that the driver holds afterwards.
  virtual int SetSpeed(std::uint32_t hz, std::uint32_t& taken) = 0;
  // The most bytes each direction of one message may carry.
  virtual std::size_t BufferBytes() = 0;
  // One message of a transfer each instruction, in order; with `replies`
  // (as many as the instructions) it keeps what came back on MISO: 0, or
  // the errno of the message that failed, which sent nothing that can be
  // relied on.
  virtual int Transfer(std::span<const Instruction> instructions, std::span<Reply> replies) = 0;
};

// A bus through the kernel's spidev node `node` (/dev/spidevB.C): the
// errno of its opening where it cannot be opened. Where the build has no
// spidev, always ENOSYS.
Opening<SpiBus> OpenSpiBus(const std::string& node);

using SpiBusOpener = std::function<Opening<SpiBus>(const std::string& node)>;
