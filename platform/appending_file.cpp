#include "platform/appending_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/file_descriptor.h"

namespace {

int TryToLock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return 0;
    }
    if (errno != EINTR) {
      return errno;
    }
  }
}

// The reason of a line cut short whose piece stays at the file's end.
std::string PieceLeftBehind(int write_error, int truncate_error) {
  return std::string(std::strerror(write_error)) +
         ", and the piece of the line already written could not be taken back: " +
         std::strerror(truncate_error);
}

// Whether the regular file at `path`, as `written` describes it, ends in
// anything but a line end. It is read through a descriptor of its own, as
// the one that appends cannot read; a file that cannot be read so (or that
// the path no longer names) is taken as it comes.
bool EndsInTheMiddleOfALine(const std::string& path, const struct stat& written) {
  if (written.st_size == 0) {
    return false;
  }
  const FileDescriptor reading(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  char last = '\n';
  return reading.IsOpen() && fstat(reading.Get(), &status) == 0 &&
         status.st_dev == written.st_dev && status.st_ino == written.st_ino &&
         pread(reading.Get(), &last, 1, written.st_size - 1) == 1 && last != '\n';
}

// A pipe or a terminal keeps nothing to flush to a disk.
bool FlushedToTheDisk(int fd) { return fsync(fd) == 0 || errno == EINVAL; }

}  // namespace

std::optional<Error> AppendWholeLine(const std::string& path, const std::string& line,
                                     Error::Kind kind, const LockWait& wait) {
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
  switch (const int error_number = WaitForLock(wait, [&file] { return TryToLock(file.Get()); })) {
    case 0:
      break;
    case EWOULDBLOCK:
      return Error{kind, path, error_number, LockHeldTooLong(path, wait.bound_ms)};
    case EINTR:
      return Error{kind, path, error_number, LockWaitInterrupted(path)};
    default:
      return Error{kind, path, error_number, {}};
  }
  // Only a regular file keeps what was written: the end of its last line
  // can be looked at, and a piece of a line cut short taken back. A pipe or
  // a device has no end to go back to.
  struct stat status {};
  const bool regular = fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode);
  const std::string whole =
      regular && EndsInTheMiddleOfALine(path, status) ? '\n' + line : line;
  // Where the line cannot go whole (a full disk), its piece goes again:
  // the next program's line would follow it and be lost with it.
  if (const int error_number = WriteFully(file.Get(), whole.data(), whole.size())) {
    if (regular && ftruncate(file.Get(), status.st_size) != 0) {
      return Error{kind, path, error_number, PieceLeftBehind(error_number, errno)};
    }
    return Error{kind, path, error_number, {}};
  }
  if (!FlushedToTheDisk(file.Get()) || !file.Close()) {
    return Error{kind, path, errno, {}};
  }
  return std::nullopt;
}
