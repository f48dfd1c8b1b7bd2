#include "platform/file_lock_opening.h"

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/file_identity.h"
#include "platform/file_lock.h"

Error HeldByAnother(const std::string& what) {
  return Error{Error::Kind::ChipInUse, what, 0, "another kavro-cli or kavro-upgrade is using it"};
}

std::string LockPathBeside(const std::string& path) { return RealPath(path) + ".lock"; }

Opening<FileDescriptor> LockFile(const std::string& lock_path, bool wait, const std::string& what) {
  auto lock = std::make_unique<FileDescriptor>(OpenLockFile(lock_path));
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
  auto file = std::make_unique<FileDescriptor>(OpenFileToLock(path));
  if (!file->IsOpen()) {
    return {nullptr, Error{Error::Kind::ReadStateFile, path, errno, {}}};
  }
  if (std::optional<Error> error = LockExclusively(*file, wait, what)) {
    return {nullptr, std::move(error)};
  }
  return {std::move(file), std::nullopt};
}
