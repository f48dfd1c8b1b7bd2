#include "cables/trace_writer.h"

#include <cerrno>
#include <utility>

TraceWriter::TraceWriter(Clock& clock, FileDescriptor trace, std::string path)
    : clock_(clock),
      trace_(std::move(trace)),
      path_(std::move(path)),
      start_microseconds_(clock.Microseconds()),
      buffer_(new char[kBufferBytes]) {}

TraceWriter::~TraceWriter() { Close(); }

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
