#include "cables/spidev/spidev_link.h"

#include <algorithm>
#include <utility>

#include "cables/gpio/gpio_failure.h"
#include "cables/spidev/spidev_failure.h"

std::size_t InstructionsPerMessage(std::size_t buffer_bytes) {
  return std::clamp<std::size_t>(buffer_bytes / kBufferBytesPerTransfer, 1, kMostTransfersPerMessage);
}

SpidevLink::SpidevLink(std::unique_ptr<SpiBus> bus, std::string node, std::unique_ptr<GpioChip> reset,
                       std::string reset_chip)
    : bus_(std::move(bus)),
      node_(std::move(node)),
      reset_(std::move(reset)),
      reset_chip_(std::move(reset_chip)),
      per_message_(InstructionsPerMessage(bus_->BufferBytes())),
      replies_(per_message_) {}

SpidevLink::~SpidevLink() {
  // A failure now has no command left to report it.
  if (reset_level_ != kResetReleasedLevel) {
    reset_->SetOutput(kResetReleasedLevel);
  }
}

void SpidevLink::SetLines(LineState state) {
  const int level = state == LineState::kAllLow || state == LineState::kHeld ? 0 : kResetReleasedLevel;
  if (level == reset_level_) {
    return;
  }
  // A line that was not set keeps its old level: the next state tries again.
  if (const int error_number = reset_->SetOutput(level); error_number != 0) {
    Keep(GpioFailureInUse(reset_chip_, true, error_number));
    return;
  }
  reset_level_ = level;
}

void SpidevLink::Send(std::span<const Instruction> instructions) {
  for (std::size_t first = 0; first < instructions.size(); first += per_message_) {
    const std::span<const Instruction> message =
        instructions.subspan(first, std::min(per_message_, instructions.size() - first));
    if (const int error_number = bus_->Transfer(message, {}); error_number != 0) {
      Keep(SpidevFailureInUse(node_, error_number));
    }
  }
}

void SpidevLink::Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) {
  for (std::size_t first = 0; first < instructions.size(); first += per_message_) {
    const std::size_t count = std::min(per_message_, instructions.size() - first);
    const std::span<Reply> replies(replies_.data(), count);
    if (const int error_number = bus_->Transfer(instructions.subspan(first, count), replies);
        error_number != 0) {
      Keep(SpidevFailureInUse(node_, error_number));
      std::fill(replies.begin(), replies.end(), Reply{});
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!take(first + i, replies[i])) {
        return;
      }
    }
  }
}

std::optional<Error> SpidevLink::TakeFailure() { return std::exchange(failure_, std::nullopt); }

void SpidevLink::Keep(Error failure) {
  if (!failure_) {
    failure_ = std::move(failure);
  }
}
