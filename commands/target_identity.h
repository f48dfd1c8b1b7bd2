#pragma once

#include <array>
#include <cstdint>

#include "commands/command_outcome.h"

// How ConnectDevice with the ATmega103's kind ended. A chip that stopped
// answering fails the enable, or, dropped between the enable and the
// signature, reads FF FF FF or 00 00 00 (MISO floating high or held low),
// which no chip gives: neither is a wrong device. Only a signature that
// was really read and is not the ATmega103's is.
enum class Connection { Connected, Silent, WrongSignature };
Connection ConnectAtmega103();

// The signature the target gave when it was identified. Reading it again
// tells whether the same chip still answers: a cable that dropped reads
// 0xFF or 0x00 everywhere, which can pass for erased flash or programmed
// lock bits.
class TargetIdentity {
 public:
  // The signature that the identification left in SignatureBytes.
  static TargetIdentity FromIdentification();

  // Reads the signature again and compares it.
  bool StillAnswers() const;

  // What a read-back or confirmation ends in: `outcome` while the chip
  // still answers, the lost target otherwise.
  CommandOutcome UnlessLost(CommandOutcome outcome) const;

 private:
  std::array<std::uint8_t, 3> signature_{};
};
