#pragma once

#include <cstdint>
#include <string>

#include "device/io/clock.h"
#include "device/io/file_descriptor.h"
#include "device/io/opening.h"
#include "device/io/port_backend.h"

// Records every access to the wrapped port, one line each:
//   <microseconds since start> W 378 <hex byte>
//   <microseconds since start> R 379 <hex byte>
// Each line reaches the file before the access returns, so a trace survives
// a crash or a pulled cable.
class TraceBackend final : public PortBackend {
 public:
  TraceBackend(PortBackend& inner, Clock& clock, FileDescriptor trace);
  TraceBackend(const TraceBackend&) = delete;
  TraceBackend& operator=(const TraceBackend&) = delete;

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override;

 private:
  void Record(char direction, std::uint16_t address, std::uint8_t value);

  PortBackend& inner_;
  Clock& clock_;
  FileDescriptor trace_;
  std::uint64_t start_microseconds_;
};

// Creates (or empties) the trace file at `path` and wraps `inner`, which
// must outlive the result.
Opening<PortBackend> OpenTrace(const std::string& path, PortBackend& inner, Clock& clock);
