#include "tests/support/instruction_recorder.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kSck = 0x40;
constexpr std::uint8_t kMosi = 0x20;

}  // namespace

void InstructionRecorder::Write(std::uint16_t address, std::uint8_t value) {
  const bool rising = (last_write_ & kSck) == 0 && (value & kSck) != 0;
  last_write_ = value;
  if (rising) {
    shifting_ = static_cast<std::uint8_t>((shifting_ << 1) | ((value & kMosi) != 0 ? 1 : 0));
    if (++pending_bits_ == 8) {
      pending_[pending_bytes_++] = shifting_;
      pending_bits_ = 0;
      if (pending_bytes_ == 4) {
        frames_.push_back(pending_);
        pending_bytes_ = 0;
      }
    }
  }
  target_.Write(address, value);
}

int InstructionRecorder::Count(std::uint8_t first_byte) const {
  return static_cast<int>(std::count_if(frames_.begin(), frames_.end(),
                                        [first_byte](const Frame& f) { return f[0] == first_byte; }));
}
