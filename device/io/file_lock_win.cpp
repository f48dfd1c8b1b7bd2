#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <utility>

#include "device/io/file_lock.h"
#include "device/io/interruption.h"
#include "device/io/win32_file.h"

namespace {

// Windows locks byte ranges, and a locked range cannot be read through
// another handle: the lock covers one byte far past the end of any file we
// hold, so that the state file itself can still be read while it is locked.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;
constexpr DWORD kRetryMs = 50;

HANDLE HandleOf(const FileDescriptor& file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(file.Get()));
}

// The volume and the file's number on it, as one identity for every path
// that leads to the file; false when nothing is there.
bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
  const HANDLE handle =
      CreateFileW(WideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  return known;
}

}  // namespace

// A wait tries again every so often rather than blocking in LockFileEx, so
// that Ctrl+C ends it.
std::optional<Error> LockExclusively(const FileDescriptor& file, bool wait, const std::string& what) {
  for (;;) {
    OVERLAPPED place{};
    place.OffsetHigh = kLockedByteHigh;
    if (LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &place)) {
      return std::nullopt;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      return Error{Error::Kind::ChipInUse, what, ErrnoOf(error), {}};
    }
    if (!wait) {
      return Error{Error::Kind::ChipInUse, what, 0, "another program of ours is using it"};
    }
    if (InterruptRequested()) {
      return Error{Error::Kind::ChipInUse, what, EINTR, {}};
    }
    Sleep(kRetryMs);
  }
}

Opening<FileDescriptor> LockBeside(const std::string& path, bool wait) {
  const std::string lock_path = path + ".lock";
  auto lock = std::make_unique<FileDescriptor>(
      OpenDescriptor(lock_path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
  if (!lock->IsOpen()) {
    return {nullptr, Error{Error::Kind::SaveStateFile, lock_path, errno, {}}};
  }
  if (std::optional<Error> error = LockExclusively(*lock, wait, "the simulated chip " + path)) {
    return {nullptr, std::move(error)};
  }
  return {std::move(lock), std::nullopt};
}

Opening<FileDescriptor> LockItself(const std::string& path, bool wait, const std::string& what) {
  auto file = std::make_unique<FileDescriptor>(OpenDescriptor(path, GENERIC_READ, OPEN_EXISTING));
  if (!file->IsOpen()) {
    return {nullptr, Error{Error::Kind::ReadStateFile, path, errno, {}}};
  }
  if (std::optional<Error> error = LockExclusively(*file, wait, what)) {
    return {nullptr, std::move(error)};
  }
  return {std::move(file), std::nullopt};
}

bool PathExists(const std::string& path) {
  return GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SameFile(const std::string& first, const std::string& second) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool first_exists = Identity(first, a);
  const bool second_exists = Identity(second, b);
  if (first_exists && second_exists) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  }
  if (first_exists || second_exists) {
    return false;
  }
  // Neither is there yet: the same place, once the links are followed; file
  // names on Windows do not tell upper from lower case.
  std::error_code ignored;
  const auto place = [&ignored](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(WideText(path), ignored),
                                             ignored);
  };
  return _wcsicmp(place(first).c_str(), place(second).c_str()) == 0;
}
