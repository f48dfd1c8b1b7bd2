#pragma once

#include <optional>
#include <streambuf>
#include <string>

#include "platform/error.h"

// A stream buffer that writes to a file descriptor (standard output or
// standard error) and keeps the first write that failed, so that a full
// disk, a closed descriptor or a pipe whose reader has gone is reported
// with its reason once the command has ended.
class DescriptorOutput final : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;
  ~DescriptorOutput() override { Flush(); }

  // Writes what is left: the first failure, as an Error of WriteOutput.
  std::optional<Error> Finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void Flush();
  void Put(const char* text, std::size_t count);

  int fd_;
  std::string pending_;
  int error_number_ = 0;
};
