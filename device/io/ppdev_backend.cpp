#include "device/io/ppdev_backend.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

class PpdevBackend final : public PortBackend {
 public:
  explicit PpdevBackend(int fd) : fd_(fd) {}
  PpdevBackend(const PpdevBackend&) = delete;
  PpdevBackend& operator=(const PpdevBackend&) = delete;

  ~PpdevBackend() override {
    ioctl(fd_, PPRELEASE);
    close(fd_);
  }

  void Write(std::uint16_t address, std::uint8_t value) override {
    if (address == kDataRegister) {
      unsigned char data = value;
      ioctl(fd_, PPWDATA, &data);
    }
  }

  // The driver hands the status register over raw, so MISO on bit 6 needs no
  // inversion. A failed read gives 0x00, which looks like an absent target.
  std::uint8_t Read(std::uint16_t address) override {
    unsigned char status = 0;
    if (address != kStatusRegister || ioctl(fd_, PPRSTATUS, &status) != 0) {
      return 0x00;
    }
    return status;
  }

 private:
  int fd_;
};

std::string Explain(const std::string& path, int error_number) {
  const std::string prefix =
      "Can't open the parallel port " + path + " (" + std::strerror(error_number) + "). ";
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return prefix +
             "Load the kernel's parallel-port drivers (modprobe parport_pc ppdev) and make sure "
             "the port is enabled in the computer's firmware setup.";
    case EACCES:
    case EPERM:
      return prefix +
             "Add your user to the lp group (usermod -aG lp USER, then log in again) or give "
             "the device to your user with a udev rule.";
    case EBUSY:
      return prefix +
             "The printer driver or another program holds the port: unload the lp module "
             "(modprobe -r lp) or close the other program.";
    case ENOTTY:
    case EINVAL:
      return "Can't use " + path +
             ": it is not a parallel port that can drive single lines. USB printer adapters "
             "cannot do that; connect the cable to a real parallel port.";
    default:
      return prefix + "Check the port and try again.";
  }
}

}  // namespace

PortOpening OpenPpdevPort(const std::string& device_path) {
  const int fd = open(device_path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    return {nullptr, Explain(device_path, errno)};
  }
  // Exclusive access keeps other drivers off the lines while we hold them;
  // drivers that do not offer it still let us claim the port.
  if (ioctl(fd, PPEXCL) != 0 && errno == ENOTTY) {
    close(fd);
    return {nullptr, Explain(device_path, ENOTTY)};
  }
  if (ioctl(fd, PPCLAIM) != 0) {
    const int claim_error = errno;
    close(fd);
    return {nullptr, Explain(device_path, claim_error)};
  }
  // The data lines must be driven outputs. Ports that cannot turn them
  // around refuse the call, yet are always driven.
  int forward = 0;
  ioctl(fd, PPDATADIR, &forward);
  return {std::make_unique<PpdevBackend>(fd), {}};
}
