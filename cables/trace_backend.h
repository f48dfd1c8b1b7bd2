#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "device/port_backend.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/opening.h"

// Records every access to the wrapped port, one line each:
//   <microseconds since start> W 378 <hex byte>
//   <microseconds since start> R 379 <hex byte>
// Lines are gathered in a large buffer and written in big blocks, so that a
// trace costs little more than the access itself; Close() (or the end of
// the object) writes what is left. A failed write does not stop the
// accesses: the first failure is kept for Close() to report.
class TraceBackend final : public PortBackend {
 public:
  TraceBackend(PortBackend& inner, Clock& clock, FileDescriptor trace, std::string path);
  TraceBackend(const TraceBackend&) = delete;
  TraceBackend& operator=(const TraceBackend&) = delete;
  ~TraceBackend() override;

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override;

  // Writes what is buffered and closes the file: the first write or close
  // that failed, or nothing.
  std::optional<Error> Close();

 private:
  void Record(char direction, std::uint16_t address, std::uint8_t value);
  void Flush();

  PortBackend& inner_;
  Clock& clock_;
  FileDescriptor trace_;
  std::string path_;
  std::uint64_t start_microseconds_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int write_error_ = 0;
};

// Creates (or empties) the trace file at `path` and wraps `inner`, which
// must outlive the result. A pipe with no reader is refused at once.
Opening<TraceBackend> OpenTrace(const std::string& path, PortBackend& inner, Clock& clock);
