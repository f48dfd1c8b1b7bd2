#include "commands/target_identity.h"

#include <algorithm>
#include <cstdint>

#include "device/memory_images.h"
#include "device/serial_instructions.h"

namespace {

bool AllBytesAre(const std::uint8_t* signature, std::uint8_t value) {
  return std::all_of(signature, signature + 3, [value](std::uint8_t b) { return b == value; });
}

}  // namespace

Connection ConnectAtmega103() {
  // An unanswered enable reads no signature: SignatureBytes then holds what
  // a line with nothing on it gives, not a stale signature.
  std::fill(SignatureBytes, SignatureBytes + 3, std::uint8_t{0xFF});
  if (ConnectDevice(kAtmega103Kind)) {
    return Connection::Connected;
  }
  return AllBytesAre(SignatureBytes, 0xFF) || AllBytesAre(SignatureBytes, 0x00)
             ? Connection::Silent
             : Connection::WrongSignature;
}

TargetIdentity TargetIdentity::FromIdentification() {
  TargetIdentity identity;
  std::copy(SignatureBytes, SignatureBytes + identity.signature_.size(), identity.signature_.begin());
  return identity;
}

bool TargetIdentity::StillAnswers() const {
  std::array<std::uint8_t, 3> now{};
  ReadSignature(now.data());
  return now == signature_;
}

CommandOutcome TargetIdentity::UnlessLost(CommandOutcome outcome) const {
  return StillAnswers() ? outcome : CommandOutcome::TargetLost;
}
