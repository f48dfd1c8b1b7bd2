#include "cables/trace_backend.h"

#include <charconv>
#include <utility>

namespace {

// The longest line after the time: " W FFFF 8F\n".
constexpr std::size_t kLongestLine = 11;

}  // namespace

TraceBackend::TraceBackend(PortBackend& inner, std::unique_ptr<TraceWriter> writer)
    : inner_(inner), writer_(std::move(writer)) {}

void TraceBackend::Write(std::uint16_t address, std::uint8_t value) {
  Record('W', address, value);
  inner_.Write(address, value);
}

std::uint8_t TraceBackend::Read(std::uint16_t address) {
  const std::uint8_t value = inner_.Read(address);
  Record('R', address, value);
  return value;
}

void TraceBackend::Record(char direction, std::uint16_t address, std::uint8_t value) {
  char* end = writer_->StartLine(kLongestLine);
  *end++ = direction;
  *end++ = ' ';
  end = std::to_chars(end, end + 4, address, 16).ptr;
  *end++ = ' ';
  end = PutHexByte(end, value);
  *end++ = '\n';
  writer_->EndLine(end);
}

std::optional<Error> TraceBackend::Close() { return writer_->Close(); }

Opening<TraceBackend> OpenTrace(const std::string& path, PortBackend& inner, Clock& clock) {
  Opening<TraceWriter> writer = CreateTrace(path, clock);
  if (writer.error) {
    return {nullptr, std::move(writer.error)};
  }
  return {std::make_unique<TraceBackend>(inner, std::move(writer.opened)), std::nullopt};
}
