#include "device/io/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "device/io/interruption.h"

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

Opening<FileDescriptor> LockBeside(const std::string& path, bool wait) {
  const std::string lock_path = path + ".lock";
  auto lock = std::make_unique<FileDescriptor>(
      open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!lock->IsOpen()) {
    return {nullptr, Error{Error::Kind::SaveStateFile, lock_path, errno, {}}};
  }
  if (std::optional<Error> error = LockExclusively(*lock, wait, "the simulated chip " + path)) {
    return {nullptr, std::move(error)};
  }
  return {std::move(lock), std::nullopt};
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

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  const bool first_exists = stat(first.c_str(), &a) == 0;
  const bool second_exists = stat(second.c_str(), &b) == 0;
  if (first_exists && second_exists) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  if (first_exists || second_exists) {
    return false;
  }
  // Neither is there yet: the same place, once the links are followed.
  std::error_code ignored;
  const auto place = [&ignored](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored);
  };
  return place(first) == place(second);
}
