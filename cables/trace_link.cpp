#include "cables/trace_link.h"

#include <cstring>
#include <utility>

namespace {

// The longest line after the time: "X " and two groups of 8 digits.
constexpr std::size_t kLongestLine = 20;

const char* StateWord(LineState state) {
  switch (state) {
    case LineState::kAllLow:
      return "all-low";
    case LineState::kHeld:
      return "held";
    case LineState::kResetReleased:
      return "reset-released";
    case LineState::kReleased:
      return "released";
  }
  return "";
}

char* PutBytes(char* out, const std::array<std::uint8_t, 4>& bytes) {
  for (const std::uint8_t byte : bytes) {
    out = PutHexByte(out, byte);
  }
  return out;
}

}  // namespace

TraceLink::TraceLink(Link& inner, std::unique_ptr<TraceWriter> writer)
    : inner_(inner), writer_(std::move(writer)) {}

void TraceLink::SetLines(LineState state) {
  char* end = writer_->StartLine(kLongestLine);
  *end++ = 'L';
  *end++ = ' ';
  const char* const word = StateWord(state);
  const std::size_t length = std::strlen(word);
  std::memcpy(end, word, length);
  end += length;
  *end++ = '\n';
  writer_->EndLine(end);
  inner_.SetLines(state);
}

void TraceLink::Send(std::span<const Instruction> instructions) {
  for (const Instruction& instruction : instructions) {
    char* end = writer_->StartLine(kLongestLine);
    *end++ = 'S';
    *end++ = ' ';
    end = PutBytes(end, instruction);
    *end++ = '\n';
    writer_->EndLine(end);
  }
  inner_.Send(instructions);
}

void TraceLink::Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) {
  inner_.Exchange(instructions, [this, instructions, &take](std::size_t index, const Reply& reply) {
    char* end = writer_->StartLine(kLongestLine);
    *end++ = 'X';
    *end++ = ' ';
    end = PutBytes(end, instructions[index]);
    *end++ = ' ';
    end = PutBytes(end, reply);
    *end++ = '\n';
    writer_->EndLine(end);
    return take(index, reply);
  });
}

std::optional<Error> TraceLink::TakeFailure() { return inner_.TakeFailure(); }

std::optional<Error> TraceLink::Close() { return writer_->Close(); }

Opening<TraceLink> OpenLinkTrace(const std::string& path, Link& inner, Clock& clock) {
  Opening<TraceWriter> writer = CreateTrace(path, clock);
  if (writer.error) {
    return {nullptr, std::move(writer.error)};
  }
  return {std::make_unique<TraceLink>(inner, std::move(writer.opened)), std::nullopt};
}
