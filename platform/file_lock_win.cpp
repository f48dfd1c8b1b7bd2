#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_lock.h"
#include "platform/file_lock_opening.h"
#include "platform/interruption.h"
#include "platform/win32_file.h"

namespace {

// Windows locks byte ranges, and a locked range cannot be read through
// another handle: the lock covers one byte far past the end of any file we
// hold, so that the state file itself can still be read while it is locked.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;
constexpr DWORD kRetryMs = 50;

HANDLE HandleOf(const FileDescriptor& file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(file.Get()));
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
      return HeldByAnother(what);
    }
    if (InterruptRequested()) {
      return Error{Error::Kind::ChipInUse, what, EINTR, {}};
    }
    Sleep(kRetryMs);
  }
}

std::string SystemLockFolder() {
  const char* program_data = std::getenv("ProgramData");
  return program_data != nullptr && *program_data != '\0' ? program_data : "C:\\ProgramData";
}

FileDescriptor OpenLockFile(const std::string& path) {
  return FileDescriptor(OpenDescriptor(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
}

FileDescriptor OpenFileToLock(const std::string& path) {
  return FileDescriptor(OpenDescriptor(path, GENERIC_READ, OPEN_EXISTING));
}
