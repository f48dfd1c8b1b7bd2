#include "device/io/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "device/io/file_descriptor.h"

namespace {

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<Error> WriteReplacingFile(const std::string& path, const std::uint8_t* data,
                                        std::size_t size, Error::Kind kind) {
  // Only a regular file may be replaced: the rename would put a file in the
  // place of a device node or a pipe (for root, even /dev/null).
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) {
    return Error{kind, path, EISDIR, {}};
  }
  if (exists && !S_ISREG(status.st_mode)) {
    return Error{kind, path, ENODEV, "it is not a regular file"};
  }
  const mode_t mode = exists ? status.st_mode & 07777 : NewFileMode();
  // A name of its own in the same folder, so that the rename stays on one
  // file system and nothing at a fixed name (a link someone left) is used.
  std::vector<char> temporary(path.begin(), path.end());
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
  } else if (::rename(temporary.data(), path.c_str()) != 0) {
    error = Error{kind, path, errno, {}};
  }
  if (error) {
    ::unlink(temporary.data());
  }
  return error;
}
