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

}  // namespace

std::optional<Error> AppendWholeLine(const std::string& path, const std::string& line,
                                     Error::Kind kind) {
  // LockFileEx needs read or write access; appending alone is neither.
  const Handle file(CreateFileW(WideText(path).c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    return Error{kind, path, ErrnoOf(GetLastError()), {}};
  }
  OVERLAPPED place{};
  place.OffsetHigh = kLockedByteHigh;
  if (!LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) {
    return Error{kind, path, ErrnoOf(GetLastError()), {}};
  }
  DWORD written = 0;
  const bool whole =
      WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
      written == line.size();
  const DWORD write_error = whole ? 0 : GetLastError();
  const bool flushed = whole && FlushFileBuffers(file.Get());
  const DWORD flush_error = flushed ? 0 : GetLastError();
  UnlockFileEx(file.Get(), 0, 1, 0, &place);
  if (!whole) {
    return Error{kind, path, write_error != 0 ? ErrnoOf(write_error) : ENOSPC, {}};
  }
  if (!flushed) {
    return Error{kind, path, ErrnoOf(flush_error), {}};
  }
  return std::nullopt;
}
