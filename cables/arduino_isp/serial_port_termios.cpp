#include "cables/arduino_isp/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.h"
#include "platform/file_lock.h"

namespace {

// A write that the port does not take within this long has nowhere to go:
// the driver stopped sending.
constexpr int kWriteStallMs = 2000;

bool SpeedOf(std::uint32_t baud, speed_t& speed) {
  switch (baud) {
    case 9600:
      speed = B9600;
      return true;
    case 19200:
      speed = B19200;
      return true;
    case 38400:
      speed = B38400;
      return true;
    case 57600:
      speed = B57600;
      return true;
    case 115200:
      speed = B115200;
      return true;
    default:
      return false;
  }
}

// Raw bytes, 8N1, no flow control, reads that never wait; DTR drops when
// the port closes (the board resets, letting the target go).
int SetRaw(int fd, std::uint32_t baud) {
  speed_t speed{};
  if (!SpeedOf(baud, speed)) {
    return EINVAL;
  }
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    return errno;
  }
  cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
  settings.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0 ||
      tcsetattr(fd, TCSANOW, &settings) != 0) {
    return errno;
  }
  // What came before the board's reset is stale.
  tcflush(fd, TCIOFLUSH);
  return 0;
}

class TermiosPort final : public SerialPort {
 public:
  explicit TermiosPort(FileDescriptor fd) : fd_(std::move(fd)) {}

  int Write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t written = write(fd_.Get(), bytes.data() + done, bytes.size() - done);
      if (written > 0) {
        done += static_cast<std::size_t>(written);
        continue;
      }
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written < 0 && errno != EAGAIN) {
        return errno;
      }
      pollfd room{fd_.Get(), POLLOUT, 0};
      const int ready = poll(&room, 1, kWriteStallMs);
      if (ready == 0) {
        return ETIMEDOUT;
      }
      if (ready > 0 && (room.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return EIO;
      }
    }
    return 0;
  }

  int Read(std::span<std::uint8_t> destination, std::size_t& count) override {
    count = 0;
    pollfd arrived{fd_.Get(), POLLIN, 0};
    if (poll(&arrived, 1, 0) < 0) {
      return errno == EINTR ? 0 : errno;
    }
    if ((arrived.revents & POLLIN) == 0) {
      // A port that hung up says so, and has nothing more to give.
      return (arrived.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 ? EIO : 0;
    }
    const ssize_t got = read(fd_.Get(), destination.data(), destination.size());
    if (got > 0) {
      count = static_cast<std::size_t>(got);
      return 0;
    }
    if (got == 0) {
      return EIO;  // readable with nothing to read: the end of a hung-up port
    }
    return errno == EAGAIN || errno == EINTR ? 0 : errno;
  }

 private:
  FileDescriptor fd_;
};

}  // namespace

Opening<SerialPort> OpenSerialPort(const std::string& name, std::uint32_t baud, bool wait) {
  const auto refused = [&name](int error_number) -> Opening<SerialPort> {
    return {nullptr, Error{Error::Kind::Cable, name, error_number, {}}};
  };
  // Not our controlling terminal; no wait for a modem's carrier.
  FileDescriptor fd(open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) {
    return refused(errno);
  }
  if (!isatty(fd.Get())) {
    return refused(ENOTTY);
  }
  // No other program opens it while we hold it; ours also take its lock
  // (root passes TIOCEXCL).
  if (ioctl(fd.Get(), TIOCEXCL) != 0) {
    return refused(errno);
  }
  if (std::optional<Error> held = LockExclusively(fd, wait, "the serial port " + name)) {
    return {nullptr, std::move(held)};
  }
  if (const int error_number = SetRaw(fd.Get(), baud); error_number != 0) {
    return refused(error_number);
  }
  return {std::make_unique<TermiosPort>(std::move(fd)), std::nullopt};
}
