#include "tests/support/batch_recording_link.h"

#include <algorithm>

BatchRecordingLink::BatchRecordingLink(bool whole_batches) : whole_batches_(whole_batches) {
  InstallLink(this);
}

BatchRecordingLink::~BatchRecordingLink() { InstallLink(nullptr); }

void BatchRecordingLink::SetLines(LineState state) {
  line_states_.push_back(state);
  port_.SetLines(state);
}

void BatchRecordingLink::Send(std::span<const Instruction> instructions) {
  batches_.push_back({{instructions.begin(), instructions.end()}, false});
  port_.Send(instructions);
}

void BatchRecordingLink::Exchange(std::span<const Instruction> instructions,
                                  const ReplyTaker& take) {
  batches_.push_back({{instructions.begin(), instructions.end()}, true});
  if (!whole_batches_) {
    port_.Exchange(instructions, take);
    return;
  }
  std::vector<Reply> replies;
  port_.Exchange(instructions, [&replies](std::size_t, const Reply& reply) {
    replies.push_back(reply);
    return true;
  });
  for (std::size_t index = 0; index < replies.size(); ++index) {
    if (!take(index, replies[index])) {
      return;
    }
  }
}

int BatchRecordingLink::Count(std::size_t size, bool with_replies, std::uint8_t first_byte) const {
  return static_cast<int>(std::count_if(batches_.begin(), batches_.end(), [&](const Batch& batch) {
    return batch.instructions.size() == size && batch.with_replies == with_replies &&
           batch.instructions.front()[0] == first_byte;
  }));
}
