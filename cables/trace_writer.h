#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/opening.h"

// The writing of a trace, for the port's trace and the link's: each line
// begins with the microseconds since the trace was opened and a space.
// Lines are gathered in a large buffer and written in big blocks, so that a
// trace costs little more than what it records; Close() (or the end of the
// object) writes what is left. A failed write stops nothing: the first
// failure is kept for Close() to report.
class TraceWriter {
 public:
  TraceWriter(Clock& clock, FileDescriptor trace, std::string path);
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  ~TraceWriter();

  // Room for a line of at most `longest` characters after the time, which
  // is written there already: where the rest goes. Inline, as every traced
  // access pays for it.
  char* StartLine(std::size_t longest) {
    if (kBufferBytes - used_ < kLongestTime + longest) {
      Flush();
    }
    char* const line = buffer_.get() + used_;
    char* end = std::to_chars(line, line + 20, clock_.Microseconds() - start_microseconds_).ptr;
    *end++ = ' ';
    return end;
  }
  // The line ends at `end`, its newline included.
  void EndLine(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

  // Writes what is buffered and closes the file: the first write or close
  // that failed, or nothing.
  std::optional<Error> Close();

 private:
  static constexpr std::size_t kBufferBytes = 1 << 20;
  // The time: at most 20 digits, and the space after it.
  static constexpr std::size_t kLongestTime = 21;

  void Flush();

  Clock& clock_;
  FileDescriptor trace_;
  std::string path_;
  std::uint64_t start_microseconds_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int write_error_ = 0;
};

// Creates (or empties) the trace file at `path`. A pipe with no reader is
// refused at once.
Opening<TraceWriter> CreateTrace(const std::string& path, Clock& clock);

// Two upper-case hexadecimal digits for `value` at `out`: what follows them.
inline char* PutHexByte(char* out, std::uint8_t value) {
  constexpr const char* kHexDigits = "0123456789ABCDEF";
  *out++ = kHexDigits[value >> 4];
  *out++ = kHexDigits[value & 0x0F];
  return out;
}
