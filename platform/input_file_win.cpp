#include <windows.h>
#include <io.h>

#include <cerrno>
#include <memory>

#include "platform/file_descriptor.h"
#include "platform/input_file.h"
#include "platform/input_refusal.h"
#include "platform/win32_file.h"

// Regular files and pipes; a pipe is read as it comes, until its writer
// closes it.
std::optional<Error> ReadInput(const std::string& path, std::size_t limit,
                               const std::function<void(std::string_view block)>& sink) {
  FileDescriptor input(OpenDescriptor(path, GENERIC_READ, OPEN_EXISTING));
  if (!input.IsOpen()) {
    return Error{Error::Kind::OpenUpgradeFile, path, errno, {}};
  }
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(input.Get()));
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    return InputRefused(path, 0, "it is a device, not a file");
  }
  LARGE_INTEGER size{};
  if (type == FILE_TYPE_DISK && !GetFileSizeEx(handle, &size)) {
    return InputRefused(path, ErrnoOf(GetLastError()));
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
    return InputRefused(path, 0, InputTooLarge(limit));
  }
  const std::unique_ptr<char[]> block(new char[kInputBlockBytes]);
  std::size_t total = 0;
  for (;;) {
    const int got = _read(input.Get(), block.get(), kInputBlockBytes);
    if (got < 0) {
      return InputRefused(path, errno);
    }
    if (got == 0) {
      return std::nullopt;
    }
    total += static_cast<std::size_t>(got);
    if (total > limit) {
      return InputRefused(path, 0, InputTooLarge(limit));
    }
    sink(std::string_view(block.get(), static_cast<std::size_t>(got)));
  }
}
