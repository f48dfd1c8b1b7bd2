#include "device/port_link.h"

#include "device/line_bytes.h"
#include "device/port_adapter.h"

void PortLink::SetLines(LineState state) {
  switch (state) {
    case LineState::kAllLow:
      PortOut(kDataRegister, kAllLinesLow);
      return;
    case LineState::kHeld:
      PortOut(kDataRegister, kHeldBase);
      return;
    case LineState::kResetReleased:
      PortOut(kDataRegister, kResetPulseReleased);
      return;
    case LineState::kReleased:
      PortOut(kDataRegister, kReleaseFirstStep);
      PortOut(kDataRegister, kReleased);
      return;
  }
}

void PortLink::Send(std::span<const Instruction> instructions) {
  for (const Instruction& instruction : instructions) {
    for (const std::uint8_t byte : instruction) {
      SpiTransfer(byte);
    }
  }
}

void PortLink::Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) {
  for (std::size_t index = 0; index < instructions.size(); ++index) {
    Reply reply{};
    for (std::size_t position = 0; position < reply.size(); ++position) {
      reply[position] = SpiTransfer(instructions[index][position]);
    }
    if (!take(index, reply)) {
      return;
    }
  }
}
