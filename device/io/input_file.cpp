#include "device/io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "device/io/file_descriptor.h"
#include "device/io/interruption.h"

namespace {

constexpr std::size_t kBlockBytes = 0x10000;

Error Refused(const std::string& path, int error_number, std::string reason = {}) {
  return {Error::Kind::ReadUpgradeFile, path, error_number, std::move(reason)};
}

std::string TooLarge(std::size_t limit) {
  return "it holds more than " + std::to_string(limit >> 20) +
         " MiB, far more than any file for a 128 KiB flash";
}

bool Blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

std::optional<Error> ReadInput(const std::string& path, std::size_t limit,
                               const std::function<void(std::string_view block)>& sink) {
  // Non-blocking: opening a pipe that has no writer must not wait for one.
  FileDescriptor input(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!input.IsOpen()) {
    return Error{Error::Kind::OpenUpgradeFile, path, errno, {}};
  }
  struct stat status {};
  if (fstat(input.Get(), &status) != 0) {
    return Refused(path, errno);
  }
  if (S_ISDIR(status.st_mode)) {
    return Error{Error::Kind::OpenUpgradeFile, path, EISDIR, {}};
  }
  const bool pipe = S_ISFIFO(status.st_mode);
  if (!pipe && !S_ISREG(status.st_mode)) {
    return Refused(path, 0, "it is a device, not a file");
  }
  if (!pipe && static_cast<std::uint64_t>(status.st_size) > limit) {
    return Refused(path, 0, TooLarge(limit));
  }
  const std::unique_ptr<char[]> block(new char[kBlockBytes]);
  std::size_t total = 0;
  bool waited_for_writer = !pipe;
  for (;;) {
    const ssize_t got = read(input.Get(), block.get(), kBlockBytes);
    if (got < 0 && errno == EAGAIN && !waited_for_writer) {
      // A writer holds the pipe but has sent nothing yet: wait for it.
      waited_for_writer = true;
      if (!Blocking(input.Get())) {
        return Refused(path, errno);
      }
      continue;
    }
    if (got < 0 && errno == EINTR && !InterruptRequested()) {
      continue;
    }
    if (got < 0) {
      return Refused(path, errno);
    }
    if (got == 0) {
      if (!waited_for_writer && total == 0) {
        return Refused(path, 0, "it is a pipe that nothing writes to");
      }
      return std::nullopt;
    }
    if (!waited_for_writer) {
      waited_for_writer = true;
      if (!Blocking(input.Get())) {
        return Refused(path, errno);
      }
    }
    total += static_cast<std::size_t>(got);
    if (total > limit) {
      return Refused(path, 0, TooLarge(limit));
    }
    sink(std::string_view(block.get(), static_cast<std::size_t>(got)));
  }
}
