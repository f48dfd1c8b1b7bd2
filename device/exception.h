#pragma once

#include <cstddef>
#include <exception>
#include <string>

// Base of the system's own exceptions. The text is a sentence without its
// final full stop: the top-level report appends it.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);

  const std::string& Message() const;
  const char* what() const noexcept override;

  // The line of the upgrade file it arose in; 0 when it arose in none.
  std::size_t Line() const { return line_; }
  void SetLine(std::size_t line) { line_ = line; }

  // It arose in the file's first record, which does not start with ':': the
  // file is plainly no Intel HEX (a binary, a text, an ELF file). The window
  // reports it as any other; kavro-cli says what the file is not.
  bool InTextThatIsNoIntelHex() const { return no_intel_hex_; }
  void SetInTextThatIsNoIntelHex() { no_intel_hex_ = true; }

 private:
  std::string message_;
  std::size_t line_ = 0;
  bool no_intel_hex_ = false;
};

// A text that is not the integer it should be.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
