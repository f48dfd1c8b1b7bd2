#include "cables/parallel/direct_io_backend.h"

#include <unistd.h>

#include <cerrno>

#include "cables/parallel/hardware_port.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KAVRO_HAS_PORT_IO 1
#endif

bool RunsAsRoot() { return geteuid() == 0; }

bool SystemHasDirectIo() { return true; }

#ifdef KAVRO_HAS_PORT_IO

namespace {

constexpr unsigned long kRegisterCount = 3;

class DirectIoBackend final : public PortBackend {
 public:
  explicit DirectIoBackend(std::uint16_t base_address) : base_address_(base_address) {}
  DirectIoBackend(const DirectIoBackend&) = delete;
  DirectIoBackend& operator=(const DirectIoBackend&) = delete;
  ~DirectIoBackend() override { ioperm(base_address_, kRegisterCount, 0); }

  void Write(std::uint16_t address, std::uint8_t value) override {
    outb(value, PortRegister(base_address_, address));
  }
  std::uint8_t Read(std::uint16_t address) override {
    return inb(PortRegister(base_address_, address));
  }

 private:
  std::uint16_t base_address_;
};

}  // namespace

Opening<PortBackend> OpenDirectIoPort(std::uint16_t base_address) {
  if (ioperm(base_address, kRegisterCount, 1) != 0) {
    return {nullptr, Error{Error::Kind::Cable, PortAddressText(base_address), errno, {}}};
  }
  return {std::make_unique<DirectIoBackend>(base_address), std::nullopt};
}

#else

Opening<PortBackend> OpenDirectIoPort(std::uint16_t base_address) {
  return {nullptr, Error{Error::Kind::Cable, PortAddressText(base_address), 0,
                         "direct port I/O exists only on x86 PCs"}};
}

#endif
