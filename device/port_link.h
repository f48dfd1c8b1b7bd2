#pragma once

#include "device/link.h"

// The link of every cable that speaks port bytes (the parallel port, GPIO
// lines, the simulator): each line state is its line byte and each
// instruction four SpiTransfers on the installed port backend, so the port
// sees the adapter's own bytes, one instruction after the other.
class PortLink final : public Link {
 public:
  void SetLines(LineState state) override;
  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;
};
