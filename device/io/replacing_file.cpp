#include "device/io/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

}  // namespace

std::optional<Error> WriteReplacingFile(const std::string& path, const std::uint8_t* data,
                                        std::size_t size, Error::Kind kind) {
  const std::string temporary = path + ".tmp";
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file.IsOpen()) {
    return Error{kind, path, errno, {}};
  }
  errno = 0;
  const bool written = WriteAll(file.Get(), data, size) && ::fsync(file.Get()) == 0;
  const int write_error = errno;
  std::optional<Error> error;
  if (!written) {
    error = write_error != 0 ? Error{kind, path, write_error, {}}
                             : Error{kind, path, 0, "the disk took no more data"};
  } else if (!file.Close()) {
    error = Error{kind, path, errno, {}};
  } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = Error{kind, path, errno, {}};
  }
  if (error) {
    ::unlink(temporary.c_str());
  }
  return error;
}
