#include "device/io/ppdev_backend.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <utility>

#include "device/io/file_descriptor.h"

namespace {

class PpdevBackend final : public PortBackend {
 public:
  explicit PpdevBackend(FileDescriptor port) : port_(std::move(port)) {}
  PpdevBackend(const PpdevBackend&) = delete;
  PpdevBackend& operator=(const PpdevBackend&) = delete;
  ~PpdevBackend() override { ioctl(port_.Get(), PPRELEASE); }

  void Write(std::uint16_t address, std::uint8_t value) override {
    if (address == kDataRegister) {
      unsigned char data = value;
      ioctl(port_.Get(), PPWDATA, &data);
    }
  }

  // The driver hands the status register over raw, so MISO needs no
  // inversion. A failed read gives 0x00, which looks like an absent target.
  std::uint8_t Read(std::uint16_t address) override {
    unsigned char status = 0;
    if (address != kStatusRegister || ioctl(port_.Get(), PPRSTATUS, &status) != 0) {
      return 0x00;
    }
    return status;
  }

 private:
  FileDescriptor port_;
};

Opening<PortBackend> Refused(const std::string& device_path, int error_number) {
  return {nullptr, Error{Error::Kind::Cable, device_path, error_number, {}}};
}

}  // namespace

bool SystemHasPpdev() { return true; }

Opening<PortBackend> OpenPpdevPort(const std::string& device_path, const NodeLock& lock) {
  FileDescriptor port(open(device_path.c_str(), O_RDWR | O_CLOEXEC));
  if (!port.IsOpen()) {
    return Refused(device_path, errno);
  }
  // Asked before the lock: a node that is no parallel port (/dev/null, a
  // file) is refused as such, not as "in use" because some other program
  // holds a lock on it. Reading the mode needs no claim.
  int mode = 0;
  if (ioctl(port.Get(), PPGETMODE, &mode) != 0 && errno == ENOTTY) {
    return Refused(device_path, ENOTTY);
  }
  if (std::optional<Error> error = lock(port)) {
    return {nullptr, std::move(error)};
  }
  // Exclusive access keeps other drivers off the lines while we hold them;
  // drivers that do not offer it still let us claim the port.
  ioctl(port.Get(), PPEXCL);
  if (ioctl(port.Get(), PPCLAIM) != 0) {
    return Refused(device_path, errno);
  }
  // The data lines must be driven outputs. Ports that cannot turn them
  // around refuse the call, yet are always driven.
  int forward = 0;
  ioctl(port.Get(), PPDATADIR, &forward);
  return {std::make_unique<PpdevBackend>(std::move(port)), std::nullopt};
}
