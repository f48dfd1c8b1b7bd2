#pragma once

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
  // is written there already: where the rest goes.
  char* StartLine(std::size_t longest);
  // The line ends at `end`, its newline included.
  void EndLine(const char* end);

  // Writes what is buffered and closes the file: the first write or close
  // that failed, or nothing.
  std::optional<Error> Close();

 private:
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
char* PutHexByte(char* out, std::uint8_t value);
