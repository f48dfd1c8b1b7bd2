#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <utility>

#include "platform/interruption.h"

bool FileDescriptor::Close() {
  const int fd = std::exchange(fd_, -1);
  return fd < 0 || ::close(fd) == 0;
}

namespace {

// After a signal, a reader that has taken nothing for this long (a FIFO
// nobody reads, a pager left waiting) is taken to have stopped: the
// command the signal ended must still end.
constexpr int kReaderAfterSignalMs = 2000;

// Whether `fd` takes PIPE_BUF bytes without blocking within that time; a
// further signal ends the wait at once.
bool TakesMore(int fd) {
  pollfd watched{fd, POLLOUT, 0};
  return ::poll(&watched, 1, kReaderAfterSignalMs) > 0;
}

}  // namespace

int WriteFully(int fd, const void* data, std::size_t size) {
  const char* pending = static_cast<const char*>(data);
  const char* const end = pending + size;
  while (pending < end) {
    // Once a signal has asked to stop, no write may block for ever: each
    // piece is one that a pipe with room takes whole.
    std::size_t piece = static_cast<std::size_t>(end - pending);
    if (InterruptRequested()) {
      if (!TakesMore(fd)) {
        return EINTR;
      }
      piece = std::min<std::size_t>(piece, PIPE_BUF);
    }
    const ssize_t written = ::write(fd, pending, piece);
    if (written > 0) {
      pending += written;
    } else if (written == 0) {
      return ENOSPC;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

bool ReadFully(int fd, std::uint8_t* destination, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, destination + done, size - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

FileDescriptor CreateOutputFile(const std::string& path) {
  // Non-blocking, so that a pipe without a reader is refused (ENXIO) rather
  // than waited for; writes block again once it is open.
  FileDescriptor file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644));
  if (!file.IsOpen()) {
    return file;
  }
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error_number = errno;
    file.Close();
    errno = error_number;
  }
  return file;
}

Opening<RegularFile> OpenRegularFile(const std::string& path, Error::Kind kind) {
  // Non-blocking: a pipe in its place is refused below, not waited on.
  auto opened = std::make_unique<RegularFile>();
  opened->file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (!opened->file.IsOpen() || ::fstat(opened->file.Get(), &status) != 0) {
    return {nullptr, Error{kind, path, errno, {}}};
  }
  if (!S_ISREG(status.st_mode)) {
    return {nullptr, Error{kind, path, 0, "it is not a regular file"}};
  }
  opened->size = static_cast<std::uint64_t>(status.st_size);
  return {std::move(opened), std::nullopt};
}
