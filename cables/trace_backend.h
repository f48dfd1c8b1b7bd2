#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cables/trace_writer.h"
#include "device/port_backend.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/opening.h"

// Records every access to the wrapped port, one line each:
//   <microseconds since start> W 378 <hex byte>
//   <microseconds since start> R 379 <hex byte>
// through a TraceWriter: in big blocks, a failed write kept for Close().
class TraceBackend final : public PortBackend {
 public:
  TraceBackend(PortBackend& inner, std::unique_ptr<TraceWriter> writer);

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override;

  // Writes what is buffered and closes the file: the first write or close
  // that failed, or nothing.
  std::optional<Error> Close();

 private:
  void Record(char direction, std::uint16_t address, std::uint8_t value);

  PortBackend& inner_;
  std::unique_ptr<TraceWriter> writer_;
};

// Creates (or empties) the trace file at `path` and wraps `inner`, which
// must outlive the result. A pipe with no reader is refused at once.
Opening<TraceBackend> OpenTrace(const std::string& path, PortBackend& inner, Clock& clock);
