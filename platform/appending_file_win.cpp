#include <windows.h>

#include <cerrno>

#include "platform/appending_file.h"
#include "platform/win32_file.h"

namespace {

// As the other locks of ours: one byte far past the end of any file, so
// that the report can still be read while a line is written. A handle
// with FILE_APPEND_DATA writes at the end, wherever the others left it.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (IsOpen()) {
      CloseHandle(handle_);
    }
  }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// One try, as WaitForLock wants it: held is EWOULDBLOCK.
int TryToLock(HANDLE file) {
  OVERLAPPED place{};
  place.OffsetHigh = kLockedByteHigh;
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
    return 0;
  }
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ErrnoOf(error);
}

// Whether the file ends in anything but a line end: a last line that a
// program dying while it wrote it left unended.
bool EndsInTheMiddleOfALine(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) {
    return false;
  }
  OVERLAPPED place{};
  const ULONGLONG last_at = static_cast<ULONGLONG>(size.QuadPart - 1);
  place.Offset = static_cast<DWORD>(last_at);
  place.OffsetHigh = static_cast<DWORD>(last_at >> 32);
  char last = '\n';
  DWORD read = 0;
  return ReadFile(file, &last, 1, &read, &place) && read == 1 && last != '\n';
}

}  // namespace

std::optional<Error> AppendWholeLine(const std::string& path, const std::string& line,
                                     Error::Kind kind, const LockWait& wait) {
  // LockFileEx needs read or write access; appending alone is neither.
  const Handle file(CreateFileW(WideText(path).c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    return Error{kind, path, ErrnoOf(GetLastError()), {}};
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
  OVERLAPPED place{};
  place.OffsetHigh = kLockedByteHigh;
  const std::string whole = EndsInTheMiddleOfALine(file.Get()) ? '\n' + line : line;
  DWORD written = 0;
  const bool complete =
      WriteFile(file.Get(), whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr) &&
      written == whole.size();
  const DWORD write_error = complete ? 0 : GetLastError();
  const bool flushed = complete && FlushFileBuffers(file.Get());
  const DWORD flush_error = flushed ? 0 : GetLastError();
  UnlockFileEx(file.Get(), 0, 1, 0, &place);
  if (!complete) {
    return Error{kind, path, write_error != 0 ? ErrnoOf(write_error) : ENOSPC, {}};
  }
  if (!flushed) {
    return Error{kind, path, ErrnoOf(flush_error), {}};
  }
  return std::nullopt;
}
