#include "device/io/direct_io_backend.h"

#include <cerrno>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KAVRO_HAS_PORT_IO 1
#endif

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

PortOpening OpenDirectIoPort() {
  if (ioperm(kFirstRegister, kRegisterCount, 1) != 0) {
    return {nullptr, std::string("Can't reach the port registers at 0x378 directly (") +
                         std::strerror(errno) +
                         "). Direct I/O needs root or the CAP_SYS_RAWIO capability; the default "
                         "access through /dev/parport0 needs neither."};
  }
  return {std::make_unique<DirectIoBackend>(), {}};
}

#else

PortOpening OpenDirectIoPort() {
  return {nullptr,
          "Direct port I/O exists only on x86 PCs. Use the default access through "
          "/dev/parport0 instead."};
}

#endif
