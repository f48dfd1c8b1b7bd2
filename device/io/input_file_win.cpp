#include <windows.h>
#include <io.h>

#include <cerrno>
#include <memory>

#include "device/io/file_descriptor.h"
#include "device/io/input_file.h"
#include "device/io/win32_file.h"

// Regular files and pipes; a pipe is read as it comes, until its writer
// closes it.
namespace {

constexpr std::size_t kBlockBytes = 0x10000;

Error Refused(const std::string& path, int error_number, std::string reason = {}) {
  return {Error::Kind::ReadUpgradeFile, path, error_number, std::move(reason)};
}

std::string TooLarge(std::size_t limit) {
  return "it holds more than " + std::to_string(limit >> 20) +
         " MiB, far more than any file for a 128 KiB flash";
}

}  // namespace

std::optional<Error> ReadInput(const std::string& path, std::size_t limit,
                               const std::function<void(std::string_view block)>& sink) {
  FileDescriptor input(OpenDescriptor(path, GENERIC_READ, OPEN_EXISTING));
  if (!input.IsOpen()) {
    return Error{Error::Kind::OpenUpgradeFile, path, errno, {}};
  }
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(input.Get()));
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    return Refused(path, 0, "it is a device, not a file");
  }
  LARGE_INTEGER size{};
  if (type == FILE_TYPE_DISK && !GetFileSizeEx(handle, &size)) {
    return Refused(path, ErrnoOf(GetLastError()));
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
    return Refused(path, 0, TooLarge(limit));
  }
  const std::unique_ptr<char[]> block(new char[kBlockBytes]);
  std::size_t total = 0;
  for (;;) {
    const int got = _read(input.Get(), block.get(), kBlockBytes);
    if (got < 0) {
      return Refused(path, errno);
    }
    if (got == 0) {
      return std::nullopt;
    }
    total += static_cast<std::size_t>(got);
    if (total > limit) {
      return Refused(path, 0, TooLarge(limit));
    }
    sink(std::string_view(block.get(), static_cast<std::size_t>(got)));
  }
}
