#include "platform/appending_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.h"

namespace {

// The lock is held for one write only, so the wait is short; it goes on
// after a signal, which must not cost the record of the run it stopped.
int LockForTheWrite(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// A pipe or a terminal keeps nothing to flush to a disk.
bool FlushedToTheDisk(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

}  // namespace

std::optional<Error> AppendWholeLine(const std::string& path, const std::string& line,
                                     Error::Kind kind) {
  // Non-blocking only while it opens: a pipe without a reader is refused
  // at once rather than waited for.
  FileDescriptor file(
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!file.IsOpen()) {
    return Error{kind, path, errno, {}};
  }
  const int flags = fcntl(file.Get(), F_GETFL);
  if (flags == -1 || fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
    return Error{kind, path, errno, {}};
  }
  if (const int error_number = LockForTheWrite(file.Get())) {
    return Error{kind, path, error_number, {}};
  }
  // Where the line cannot go whole (a full disk), its piece goes again:
  // the next program's line would follow it and be lost with it. A pipe
  // has no end to go back to.
  const off_t end = lseek(file.Get(), 0, SEEK_END);
  if (const int error_number = WriteFully(file.Get(), line.data(), line.size())) {
    if (end >= 0) {
      static_cast<void>(ftruncate(file.Get(), end));
    }
    return Error{kind, path, error_number, {}};
  }
  if (!FlushedToTheDisk(file.Get()) || !file.Close()) {
    return Error{kind, path, errno, {}};
  }
  return std::nullopt;
}
