#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/file_descriptor.h"
#include "platform/input_refusal.h"
#include "platform/interruption.h"

namespace {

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
    return InputRefused(path, errno);
  }
  if (S_ISDIR(status.st_mode)) {
    return Error{Error::Kind::OpenUpgradeFile, path, EISDIR, {}};
  }
  const bool pipe = S_ISFIFO(status.st_mode);
  if (!pipe && !S_ISREG(status.st_mode)) {
    return InputRefused(path, 0, "it is a device, not a file");
  }
  if (!pipe && static_cast<std::uint64_t>(status.st_size) > limit) {
    return InputRefused(path, 0, InputTooLarge(limit));
  }
  const std::unique_ptr<char[]> block(new char[kInputBlockBytes]);
  std::size_t total = 0;
  bool waited_for_writer = !pipe;
  for (;;) {
    const ssize_t got = read(input.Get(), block.get(), kInputBlockBytes);
    if (got < 0 && errno == EAGAIN && !waited_for_writer) {
      // A writer holds the pipe but has sent nothing yet: wait for it.
      waited_for_writer = true;
      if (!Blocking(input.Get())) {
        return InputRefused(path, errno);
      }
      continue;
    }
    if (got < 0 && errno == EINTR && !InterruptRequested()) {
      continue;
    }
    if (got < 0) {
      return InputRefused(path, errno);
    }
    if (got == 0) {
      if (!waited_for_writer && total == 0) {
        return InputRefused(path, 0, "it is a pipe that nothing writes to");
      }
      return std::nullopt;
    }
    if (!waited_for_writer) {
      waited_for_writer = true;
      if (!Blocking(input.Get())) {
        return InputRefused(path, errno);
      }
    }
    total += static_cast<std::size_t>(got);
    if (total > limit) {
      return InputRefused(path, 0, InputTooLarge(limit));
    }
    sink(std::string_view(block.get(), static_cast<std::size_t>(got)));
  }
}
