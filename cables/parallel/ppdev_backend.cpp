#include "cables/parallel/ppdev_backend.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "cables/parallel/ppdev_failure.h"
#include "platform/file_descriptor.h"

namespace {

class PpdevBackend final : public PortBackend {
 public:
  PpdevBackend(FileDescriptor port, std::string device_path)
      : port_(std::move(port)), device_path_(std::move(device_path)) {}
  PpdevBackend(const PpdevBackend&) = delete;
  PpdevBackend& operator=(const PpdevBackend&) = delete;
  ~PpdevBackend() override { ioctl(port_.Get(), PPRELEASE); }

  void Write(std::uint16_t address, std::uint8_t value) override {
    if (address == kDataRegister) {
      unsigned char data = value;
      if (ioctl(port_.Get(), PPWDATA, &data) != 0) {
        Keep(true, errno);
      }
    }
  }

  // The driver hands the status register over raw, so MISO needs no
  // inversion. A failed read gives 0x00, which looks like an absent target.
  std::uint8_t Read(std::uint16_t address) override {
    unsigned char status = 0;
    if (address != kStatusRegister) {
      return 0x00;
    }
    if (ioctl(port_.Get(), PPRSTATUS, &status) != 0) {
      Keep(false, errno);
      return 0x00;
    }
    return status;
  }

  std::optional<Error> TakeFailure() override { return std::exchange(failure_, std::nullopt); }

 private:
  void Keep(bool writing, int error_number) {
    if (!failure_) {
      failure_ = PpdevFailureInUse(device_path_, writing, error_number);
    }
  }

  FileDescriptor port_;
  std::string device_path_;
  std::optional<Error> failure_;
};

Opening<PortBackend> Refused(const std::string& device_path, int error_number) {
  return {nullptr, Error{Error::Kind::Cable, device_path, error_number, {}}};
}

// The node, open and locked. The mode is asked before the lock: a node that
// is no parallel port (/dev/null, a file) is refused as such, not as "in
// use" because some other program holds a lock on it. Reading the mode
// needs no claim.
Opening<FileDescriptor> OpenLockedNode(const std::string& device_path, const NodeLock& lock) {
  auto node = std::make_unique<FileDescriptor>(open(device_path.c_str(), O_RDWR | O_CLOEXEC));
  if (!node->IsOpen()) {
    return {nullptr, Error{Error::Kind::Cable, device_path, errno, {}}};
  }
  int mode = 0;
  if (ioctl(node->Get(), PPGETMODE, &mode) != 0 && errno == ENOTTY) {
    return {nullptr, Error{Error::Kind::Cable, device_path, ENOTTY, {}}};
  }
  if (std::optional<Error> error = lock(*node)) {
    return {nullptr, std::move(error)};
  }
  return {std::move(node), std::nullopt};
}

}  // namespace

bool SystemHasPpdev() { return true; }

std::optional<Error> ProbePpdevPort(const std::string& device_path, const NodeLock& lock) {
  return OpenLockedNode(device_path, lock).error;
}

Opening<PortBackend> OpenPpdevPort(const std::string& device_path, const NodeLock& lock) {
  Opening<FileDescriptor> node = OpenLockedNode(device_path, lock);
  if (node.error) {
    return {nullptr, std::move(node.error)};
  }
  FileDescriptor port = std::move(*node.opened);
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
  return {std::make_unique<PpdevBackend>(std::move(port), device_path), std::nullopt};
}
