#include "platform/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/file_identity.h"

namespace {

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// What the kernel says to writing there, with the effective ids as open()
// judges them: root may write a file without write permission, as with cp.
int WriteRefusal(const std::string& path, int access) {
  return ::faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

std::optional<Error> ReplacementRefused(const std::string& path, Error::Kind kind) {
  const std::string real = RealPath(path);
  struct stat status {};
  if (::stat(real.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      return Error{kind, path, EISDIR, {}};
    }
    if (!S_ISREG(status.st_mode)) {
      return Error{kind, path, ENODEV, "it is not a regular file"};
    }
    if (const int refusal = WriteRefusal(real, W_OK); refusal == EACCES || refusal == EROFS) {
      return Error{kind, path, refusal, {}};
    }
  }
  // The temporary file is made, and renamed, in the folder: one that is not
  // there, or not the user's to write, refuses it already.
  if (const int refusal = WriteRefusal(FolderOf(real), W_OK | X_OK)) {
    return Error{kind, path, refusal, {}};
  }
  return std::nullopt;
}

std::optional<Error> WriteReplacingFile(const std::string& path, const std::uint8_t* data,
                                        std::size_t size, Error::Kind kind) {
  if (std::optional<Error> refused = ReplacementRefused(path, kind)) {
    return refused;
  }
  const std::string real = RealPath(path);
  struct stat status {};
  const mode_t mode = ::stat(real.c_str(), &status) == 0 ? status.st_mode & 07777 : NewFileMode();
  // A name of its own in the same folder, so that the rename stays on one
  // file system and nothing at a fixed name (a link someone left) is used.
  std::vector<char> temporary(real.begin(), real.end());
  for (const char c : std::string(".XXXXXX")) {
    temporary.push_back(c);
  }
  temporary.push_back('\0');
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.IsOpen()) {
    return Error{kind, path, errno, {}};
  }
  int write_error = ::fchmod(file.Get(), mode) == 0 ? 0 : errno;
  if (write_error == 0) {
    write_error = WriteFully(file.Get(), data, size);
  }
  if (write_error == 0 && ::fsync(file.Get()) != 0) {
    write_error = errno;
  }
  std::optional<Error> error;
  if (write_error != 0) {
    error = Error{kind, path, write_error, {}};
  } else if (!file.Close()) {
    error = Error{kind, path, errno, {}};
  } else if (::rename(temporary.data(), real.c_str()) != 0) {
    error = Error{kind, path, errno, {}};
  }
  if (error) {
    ::unlink(temporary.data());
  }
  return error;
}
