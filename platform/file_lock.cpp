#include "platform/file_lock.h"
#include "platform/file_lock_opening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interruption.h"

std::optional<Error> LockExclusively(const FileDescriptor& file, bool wait, const std::string& what) {
  for (;;) {
    // Ctrl+C while waiting for the other program ends the wait.
    if (wait && InterruptRequested()) {
      return Error{Error::Kind::ChipInUse, what, EINTR, {}};
    }
    if (flock(file.Get(), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) {
      return std::nullopt;
    }
    if (errno == EWOULDBLOCK) {
      return HeldByAnother(what);
    }
    if (errno != EINTR) {
      return Error{Error::Kind::ChipInUse, what, errno, {}};
    }
  }
}

std::string SystemLockFolder() { return "/run/lock"; }

FileDescriptor OpenLockFile(const std::string& path) {
  return FileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
}

FileDescriptor OpenFileToLock(const std::string& path) {
  return FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}
