#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/opening.h"

// Owns one open file descriptor and closes it when it goes. -1 owns nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() { Close(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Closes now, so that a failing close can be reported; errno then says
  // why. Closing a descriptor that owns nothing succeeds.
  bool Close();

 private:
  int fd_;
};

// The descriptors of standard output and standard error, the same on
// every system.
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Writes all `size` bytes, going on after an interruption: 0, or the errno
// of the first failure (ENOSPC when the file takes no more). Once a signal
// has asked to stop, a pipe or terminal that takes nothing for two seconds
// fails it with EINTR, so that no write waits for ever on a reader that
// has stopped reading.
int WriteFully(int fd, const void* data, std::size_t size);

// Reads exactly `size` bytes, going on after an interruption. False when it
// cannot, with errno set, or 0 when the file ended first.
bool ReadFully(int fd, std::uint8_t* destination, std::size_t size);

// Creates (or empties) the file at `path` for writing, byte for byte. A
// pipe without a reader is refused at once (ENXIO) rather than waited for;
// writes block once it is open. On failure nothing is open and errno says
// why.
FileDescriptor CreateOutputFile(const std::string& path);

// A regular file open for reading, and its size when it was opened.
struct RegularFile {
  FileDescriptor file;
  std::uint64_t size = 0;
};

// Opens `path` for reading, never waiting on a pipe in its place, and
// refuses anything but a regular file ("it is not a regular file"). A
// failure is an Error of `kind` with the system's errno (ENOENT when
// nothing is there).
Opening<RegularFile> OpenRegularFile(const std::string& path, Error::Kind kind);
