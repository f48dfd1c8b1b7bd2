#include "sim/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close can be reported.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string LastSystemError() { return std::strerror(errno); }

std::string ReadFailure(const std::string& path, const std::string& reason) {
  return "Cannot read the simulator state file " + Quoted(path) + ": " + reason +
         ". Check the path and its permissions, or remove the file to start with an erased chip.";
}

std::string WriteFailure(const std::string& path, const std::string& reason) {
  return "Cannot save the simulator state file " + Quoted(path) + ": " + reason +
         ". Check that its folder exists and is writable, or give another path.";
}

bool ReadAll(int fd, std::uint8_t* destination, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, destination + done, size - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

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

bool IsLockByte(std::uint8_t byte) { return (byte | kLockBitsMask) == kLockBitsUnprogrammed; }

}  // namespace

bool ReadStateFile(const std::string& path, ChipMemories& memories, std::string& error) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) {
      memories.Erase();
      return true;
    }
    error = ReadFailure(path, LastSystemError());
    return false;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    error = ReadFailure(path, LastSystemError());
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error = ReadFailure(path, "it is not a regular file");
    return false;
  }
  if (static_cast<std::uint64_t>(status.st_size) != kStateFileBytes) {
    error = "The simulator state file " + Quoted(path) + " is " + std::to_string(status.st_size) +
            " bytes long, but a state file holds exactly " + std::to_string(kStateFileBytes) +
            " bytes (flash, EEPROM, lock byte). Give a file that the simulator saved, or remove "
            "this one to start with an erased chip.";
    return false;
  }
  std::vector<std::uint8_t> bytes(kStateFileBytes);
  errno = 0;
  if (!ReadAll(file.get(), bytes.data(), bytes.size())) {
    error = ReadFailure(path, errno != 0 ? LastSystemError() : "it became shorter while being read");
    return false;
  }
  const std::uint8_t lock_byte = bytes.back();
  if (!IsLockByte(lock_byte)) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "0x%02X", lock_byte);
    error = "The simulator state file " + Quoted(path) + " ends in the lock byte " + hex +
            ", which no chip holds (only 0xFF, 0xFD, 0xFB and 0xF9 are possible). Give a file that "
            "the simulator saved, or remove this one to start with an erased chip.";
    return false;
  }
  const auto eeprom_begin = bytes.begin() + kChipFlashBytes;
  memories.flash.assign(bytes.begin(), eeprom_begin);
  memories.eeprom.assign(eeprom_begin, eeprom_begin + kChipEepromBytes);
  memories.lock_bits = lock_byte;
  return true;
}

bool WriteStateFile(const std::string& path, const ChipMemories& memories, std::string& error) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kStateFileBytes);
  bytes.insert(bytes.end(), memories.flash.begin(), memories.flash.end());
  bytes.insert(bytes.end(), memories.eeprom.begin(), memories.eeprom.end());
  bytes.push_back(memories.lock_bits);

  const std::string temporary = path + ".tmp";
  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) {
    error = WriteFailure(path, LastSystemError());
    return false;
  }
  errno = 0;
  const bool written = WriteAll(file.get(), bytes.data(), bytes.size()) && ::fsync(file.get()) == 0;
  const std::string write_error = errno != 0 ? LastSystemError() : "the disk took no more data";
  if (!written || !file.Close()) {
    error = WriteFailure(path, written ? LastSystemError() : write_error);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = WriteFailure(path, LastSystemError());
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}
