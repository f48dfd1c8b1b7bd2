#include "device/io/trace_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <utility>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

TraceBackend::TraceBackend(PortBackend& inner, Clock& clock, FileDescriptor trace)
    : inner_(inner),
      clock_(clock),
      trace_(std::move(trace)),
      start_microseconds_(clock.Microseconds()) {}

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
  char line[48];
  char* end = std::to_chars(line, line + 24, clock_.Microseconds() - start_microseconds_).ptr;
  *end++ = ' ';
  *end++ = direction;
  *end++ = ' ';
  end = std::to_chars(end, end + 4, address, 16).ptr;
  *end++ = ' ';
  *end++ = kHexDigits[value >> 4];
  *end++ = kHexDigits[value & 0x0F];
  *end++ = '\n';
  // One write per line: the kernel then holds it even if we die next.
  const char* pending = line;
  while (pending < end) {
    const ssize_t written = ::write(trace_.Get(), pending, static_cast<std::size_t>(end - pending));
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    pending += written;
  }
}

Opening<PortBackend> OpenTrace(const std::string& path, PortBackend& inner, Clock& clock) {
  FileDescriptor trace(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!trace.IsOpen()) {
    return {nullptr, Error{Error::Kind::CreateTrace, path, errno, {}}};
  }
  return {std::make_unique<TraceBackend>(inner, clock, std::move(trace)), std::nullopt};
}
