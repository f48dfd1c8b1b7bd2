#include "device/io/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "device/io/file_descriptor.h"

namespace {

bool WriteAll(int fd, const std::uint8_t* source, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, source + done, size - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// The mode the file has, or the one a new file would get.
mode_t ModeFor(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return status.st_mode & 07777;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<Error> WriteReplacingFile(const std::string& path, const std::uint8_t* data,
                                        std::size_t size, Error::Kind kind) {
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
  errno = 0;
  const bool written = ::fchmod(file.Get(), ModeFor(path)) == 0 &&
                       WriteAll(file.Get(), data, size) && ::fsync(file.Get()) == 0;
  const int write_error = errno;
  std::optional<Error> error;
  if (!written) {
    error = write_error != 0 ? Error{kind, path, write_error, {}}
                             : Error{kind, path, 0, "the disk took no more data"};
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
