#pragma once

#include <cstdint>
#include <vector>

#include "device/link.h"
#include "device/port_link.h"

// A link of its own, as a USB or SPI cable would be: it remembers every
// line state and batch it is handed and passes them on to the port link, so
// the target on the installed port still answers. With `whole_batches` it
// sends each batch with replies to its end before handing any reply, as a
// cable that sends a batch in one transfer does. It is the installed link
// for as long as it lives.
class BatchRecordingLink final : public Link {
 public:
  struct Batch {
    std::vector<Instruction> instructions;
    bool with_replies;
  };

  explicit BatchRecordingLink(bool whole_batches = false);
  BatchRecordingLink(const BatchRecordingLink&) = delete;
  BatchRecordingLink& operator=(const BatchRecordingLink&) = delete;
  ~BatchRecordingLink() override;

  void SetLines(LineState state) override;
  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;

  const std::vector<Batch>& batches() const { return batches_; }
  const std::vector<LineState>& line_states() const { return line_states_; }
  // The batches of `size` instructions, with or without replies, whose
  // first instruction begins with `first_byte`.
  int Count(std::size_t size, bool with_replies, std::uint8_t first_byte) const;

 private:
  PortLink port_;
  bool whole_batches_;
  std::vector<Batch> batches_;
  std::vector<LineState> line_states_;
};
