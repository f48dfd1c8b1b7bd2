#include "cables/trace_backend.h"

#include <cerrno>
#include <charconv>
#include <utility>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kBufferBytes = 1 << 20;
// The longest line: 20 digits of time, " W FFFF 8F\n".
constexpr std::size_t kLongestLine = 32;

}  // namespace

TraceBackend::TraceBackend(PortBackend& inner, Clock& clock, FileDescriptor trace, std::string path)
    : inner_(inner),
      clock_(clock),
      trace_(std::move(trace)),
      path_(std::move(path)),
      start_microseconds_(clock.Microseconds()),
      buffer_(new char[kBufferBytes]) {}

TraceBackend::~TraceBackend() { Close(); }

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
  if (kBufferBytes - used_ < kLongestLine) {
    Flush();
  }
  char* const line = buffer_.get() + used_;
  char* end = std::to_chars(line, line + 20, clock_.Microseconds() - start_microseconds_).ptr;
  *end++ = ' ';
  *end++ = direction;
  *end++ = ' ';
  end = std::to_chars(end, end + 4, address, 16).ptr;
  *end++ = ' ';
  *end++ = kHexDigits[value >> 4];
  *end++ = kHexDigits[value & 0x0F];
  *end++ = '\n';
  used_ = static_cast<std::size_t>(end - buffer_.get());
}

void TraceBackend::Flush() {
  if (write_error_ == 0 && trace_.IsOpen()) {
    write_error_ = WriteFully(trace_.Get(), buffer_.get(), used_);
  }
  used_ = 0;
}

std::optional<Error> TraceBackend::Close() {
  Flush();
  if (trace_.IsOpen() && !trace_.Close() && write_error_ == 0) {
    write_error_ = errno;
  }
  if (write_error_ != 0) {
    return Error{Error::Kind::WriteTrace, path_, write_error_, {}};
  }
  return std::nullopt;
}

Opening<TraceBackend> OpenTrace(const std::string& path, PortBackend& inner, Clock& clock) {
  FileDescriptor trace = CreateOutputFile(path);
  if (!trace.IsOpen()) {
    return {nullptr, Error{Error::Kind::CreateTrace, path, errno, {}}};
  }
  return {std::make_unique<TraceBackend>(inner, clock, std::move(trace), path), std::nullopt};
}
