#pragma once

// Owns one open file descriptor and closes it when it goes. -1 owns nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  ~FileDescriptor();

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Closes now, so that a failing close can be reported; errno then says
  // why. Closing a descriptor that owns nothing succeeds.
  bool Close();

 private:
  int fd_;
};
