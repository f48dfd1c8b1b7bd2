#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_identity.h"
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
      return Error{Error::Kind::ChipInUse, what, 0, "another program of ours is using it"};
    }
    if (errno != EINTR) {
      return Error{Error::Kind::ChipInUse, what, errno, {}};
    }
  }
}

std::string SystemLockFolder() { return "/run/lock"; }

std::string LockPathBeside(const std::string& path) { return RealPath(path) + ".lock"; }

Opening<FileDescriptor> LockFile(const std::string& lock_path, bool wait, const std::string& what) {
  auto lock = std::make_unique<FileDescriptor>(
      open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!lock->IsOpen()) {
    return {nullptr, Error{Error::Kind::CreateLockFile, lock_path, errno, {}}};
  }
  std::optional<Error> error = LockExclusively(*lock, wait, what);
  if (error && error->error_number != 0 && error->error_number != EINTR) {
    error = Error{Error::Kind::CreateLockFile, lock_path, error->error_number, {}};
  }
  if (error) {
    return {nullptr, std::move(error)};
  }
  return {std::move(lock), std::nullopt};
}

Opening<FileDescriptor> LockBeside(const std::string& path, bool wait) {
  return LockFile(LockPathBeside(path), wait, "the simulated chip " + path);
}

Opening<FileDescriptor> LockItself(const std::string& path, bool wait, const std::string& what) {
  auto file = std::make_unique<FileDescriptor>(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file->IsOpen()) {
    return {nullptr, Error{Error::Kind::ReadStateFile, path, errno, {}}};
  }
  if (std::optional<Error> error = LockExclusively(*file, wait, what)) {
    return {nullptr, std::move(error)};
  }
  return {std::move(file), std::nullopt};
}
