#include "cables/trace_writer.h"

#include <cerrno>
#include <charconv>
#include <utility>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr std::size_t kBufferBytes = 1 << 20;
// The time: at most 20 digits, and the space after it.
constexpr std::size_t kLongestTime = 21;

}  // namespace

TraceWriter::TraceWriter(Clock& clock, FileDescriptor trace, std::string path)
    : clock_(clock),
      trace_(std::move(trace)),
      path_(std::move(path)),
      start_microseconds_(clock.Microseconds()),
      buffer_(new char[kBufferBytes]) {}

TraceWriter::~TraceWriter() { Close(); }

char* TraceWriter::StartLine(std::size_t longest) {
  if (kBufferBytes - used_ < kLongestTime + longest) {
    Flush();
  }
  char* const line = buffer_.get() + used_;
  char* end = std::to_chars(line, line + 20, clock_.Microseconds() - start_microseconds_).ptr;
  *end++ = ' ';
  return end;
}

void TraceWriter::EndLine(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

void TraceWriter::Flush() {
  if (write_error_ == 0 && trace_.IsOpen()) {
    write_error_ = WriteFully(trace_.Get(), buffer_.get(), used_);
  }
  used_ = 0;
}

std::optional<Error> TraceWriter::Close() {
  Flush();
  if (trace_.IsOpen() && !trace_.Close() && write_error_ == 0) {
    write_error_ = errno;
  }
  if (write_error_ != 0) {
    return Error{Error::Kind::WriteTrace, path_, write_error_, {}};
  }
  return std::nullopt;
}

Opening<TraceWriter> CreateTrace(const std::string& path, Clock& clock) {
  FileDescriptor trace = CreateOutputFile(path);
  if (!trace.IsOpen()) {
    return {nullptr, Error{Error::Kind::CreateTrace, path, errno, {}}};
  }
  return {std::make_unique<TraceWriter>(clock, std::move(trace), path), std::nullopt};
}

char* PutHexByte(char* out, std::uint8_t value) {
  *out++ = kHexDigits[value >> 4];
  *out++ = kHexDigits[value & 0x0F];
  return out;
}
