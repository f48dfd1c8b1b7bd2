#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/error.h"

// A serial programming instruction, sent first byte first, and the four
// bytes the target shifted out meanwhile.
using Instruction = std::array<std::uint8_t, 4>;
using Reply = std::array<std::uint8_t, 4>;

// How the adapter holds the target's lines between instructions.
enum class LineState {
  kAllLow,         // /RES held, SCK low, MOSI 0, nothing else driven
  kHeld,           // /RES held, SCK low: ready for instructions
  kResetReleased,  // /RES let go for the reset pulse, SCK still low
  kReleased,       // the target runs, every other line low
};

// Takes the reply to the instruction at `index` of a batch; false ends the
// batch there.
using ReplyTaker = std::function<bool(std::size_t index, const Reply& reply)>;

// What the device layer needs of a cable: the line states and whole
// instructions, in batches, so that a cable that pays for each transfer can
// send a page in few of them. Waits are not the link's: the device layer
// keeps them between its calls.
class Link {
 public:
  virtual ~Link() = default;

  virtual void SetLines(LineState state) = 0;
  // Sends the instructions in order, with no wait between them.
  virtual void Send(std::span<const Instruction> instructions) = 0;
  // Sends them in order and hands each reply to `take`, in order. A link
  // that sends one instruction at a time sends none after `take` said
  // false; one that sends the batch at once hands no further reply. The
  // device layer wants replies only of reads and of the enable, so the chip
  // ends the same either way.
  virtual void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) = 0;

  // The first transfer that failed since the last call, which forgets it,
  // as PortBackend::TakeFailure: a failed transfer stops no later one, and
  // the command's next confirmation fails on the replies it lacks.
  virtual std::optional<Error> TakeFailure() { return std::nullopt; }
};

// The link that EnterProgramming, ReleaseTarget and every instruction go
// to. Passing nullptr restores the default: the port link, on whatever port
// backend is installed. The installed link must outlive its installation.
void InstallLink(Link* link);
Link& InstalledLink();
