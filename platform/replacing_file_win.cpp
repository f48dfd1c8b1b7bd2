#include <windows.h>
#include <io.h>

#include <cerrno>

#include "platform/file_descriptor.h"
#include "platform/file_identity.h"
#include "platform/replacing_file.h"
#include "platform/win32_file.h"

namespace {

// A name of its own in the same folder, so that the move stays on one
// volume; CREATE_NEW never opens what someone left at that name.
FileDescriptor CreateTemporaryBeside(const std::string& path, std::string& temporary) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%lx-%llx-%x", GetCurrentProcessId(),
             static_cast<unsigned long long>(now.QuadPart), ++serial);
    temporary = path + suffix;
    FileDescriptor file(OpenDescriptor(temporary, GENERIC_WRITE, CREATE_NEW));
    if (file.IsOpen() || errno != EEXIST) {
      return file;
    }
  }
  return FileDescriptor();
}

}  // namespace

std::optional<Error> ReplacementRefused(const std::string& path, Error::Kind kind) {
  if (std::optional<Error> unusable = UnusableName(path, kind)) {
    return unusable;
  }
  const DWORD attributes = GetFileAttributesW(WideText(RealPath(path)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Error{kind, path, EISDIR, {}};
  }
  // MoveFileExW would refuse a read-only file after all the work.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return Error{kind, path, EACCES, {}};
  }
  return std::nullopt;
}

std::optional<Error> WriteReplacingFile(const std::string& path, const std::uint8_t* data,
                                        std::size_t size, Error::Kind kind) {
  if (std::optional<Error> refused = ReplacementRefused(path, kind)) {
    return refused;
  }
  const std::string real = RealPath(path);
  std::string temporary;
  FileDescriptor file = CreateTemporaryBeside(real, temporary);
  if (!file.IsOpen()) {
    return Error{kind, path, errno, {}};
  }
  int write_error = WriteFully(file.Get(), data, size);
  if (write_error == 0 && _commit(file.Get()) != 0) {
    write_error = errno;
  }
  std::optional<Error> error;
  if (write_error != 0) {
    error = Error{kind, path, write_error, {}};
  } else if (!file.Close()) {
    error = Error{kind, path, errno, {}};
  } else if (!MoveFileExW(WideText(temporary).c_str(), WideText(real).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = Error{kind, path, ErrnoOf(GetLastError()), {}};
  }
  if (error) {
    file.Close();
    DeleteFileW(WideText(temporary).c_str());
  }
  return error;
}
