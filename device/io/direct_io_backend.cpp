#include "device/io/direct_io_backend.h"

#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KAVRO_HAS_PORT_IO 1
#endif

namespace {

constexpr const char* kRegisters = "0x378";

}  // namespace

#ifdef KAVRO_HAS_PORT_IO

namespace {

constexpr unsigned long kFirstRegister = kDataRegister;
constexpr unsigned long kRegisterCount = 3;

class DirectIoBackend final : public PortBackend {
 public:
  DirectIoBackend() = default;
  DirectIoBackend(const DirectIoBackend&) = delete;
  DirectIoBackend& operator=(const DirectIoBackend&) = delete;
  ~DirectIoBackend() override { ioperm(kFirstRegister, kRegisterCount, 0); }

  void Write(std::uint16_t address, std::uint8_t value) override { outb(value, address); }
  std::uint8_t Read(std::uint16_t address) override { return inb(address); }
};

}  // namespace

Opening<PortBackend> OpenDirectIoPort() {
  if (ioperm(kFirstRegister, kRegisterCount, 1) != 0) {
    const int refusal = errno;
    // Root who is still refused cannot get further by any permission.
    const Error::Kind kind = geteuid() == 0 ? Error::Kind::DirectIoAsRoot : Error::Kind::DirectIo;
    return {nullptr, Error{kind, kRegisters, refusal, {}}};
  }
  return {std::make_unique<DirectIoBackend>(), std::nullopt};
}

#else

Opening<PortBackend> OpenDirectIoPort() {
  return {nullptr,
          Error{Error::Kind::DirectIo, kRegisters, 0, "direct port I/O exists only on x86 PCs"}};
}

#endif
