#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/win32_file.h"

// C run-time descriptors over handles that CreateFileW opened (see
// win32_file.h), always in binary mode: the trace and the state file hold
// the same bytes as on Linux.

namespace {

// _read and _write take an unsigned int count.
constexpr std::size_t kLargestTransfer = INT_MAX;

}  // namespace

bool FileDescriptor::Close() {
  const int fd = std::exchange(fd_, -1);
  return fd < 0 || _close(fd) == 0;
}

int WriteFully(int fd, const void* data, std::size_t size) {
  const char* pending = static_cast<const char*>(data);
  const char* const end = pending + size;
  while (pending < end) {
    const auto count = static_cast<unsigned>(std::min<std::size_t>(end - pending, kLargestTransfer));
    const int written = _write(fd, pending, count);
    if (written > 0) {
      pending += written;
    } else if (written == 0) {
      return ENOSPC;
    } else if (errno == EINVAL && GetLastError() == ERROR_NO_DATA) {
      // A pipe whose reader has gone: the run-time says EINVAL, Linux and
      // the user's hint EPIPE.
      return EPIPE;
    } else {
      return errno;
    }
  }
  return 0;
}

bool ReadFully(int fd, std::uint8_t* destination, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const auto count = static_cast<unsigned>(std::min(size - done, kLargestTransfer));
    const int got = _read(fd, destination + done, count);
    if (got <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

FileDescriptor CreateOutputFile(const std::string& path) {
  return FileDescriptor(OpenDescriptor(path, GENERIC_WRITE, CREATE_ALWAYS));
}

Opening<RegularFile> OpenRegularFile(const std::string& path, Error::Kind kind) {
  auto opened = std::make_unique<RegularFile>();
  opened->file = FileDescriptor(OpenDescriptor(path, GENERIC_READ, OPEN_EXISTING));
  if (!opened->file.IsOpen()) {
    return {nullptr, Error{kind, path, errno, {}}};
  }
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(opened->file.Get()));
  LARGE_INTEGER size;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return {nullptr, Error{kind, path, 0, "it is not a regular file"}};
  }
  if (!GetFileSizeEx(handle, &size)) {
    return {nullptr, Error{kind, path, ErrnoOf(GetLastError()), {}}};
  }
  opened->size = static_cast<std::uint64_t>(size.QuadPart);
  return {std::move(opened), std::nullopt};
}
