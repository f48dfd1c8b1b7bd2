#pragma once

#include <exception>
#include <string>

// Base of the system's own exceptions. The text is a sentence without its
// final full stop: the top-level report appends it.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);

  const std::string& Message() const;
  const char* what() const noexcept override;

 private:
  std::string message_;
};

// A text that is not the integer it should be.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
