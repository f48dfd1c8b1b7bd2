#include "commands/target_identity.h"

#include <algorithm>

#include "device/memory_images.h"
#include "device/serial_instructions.h"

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
