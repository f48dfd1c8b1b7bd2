#pragma once

#include <ostream>
#include <streambuf>
#include <string>

// An output that passes everything on to another and keeps a copy: the
// text a command printed, for its report.
class CopiedOutput final : private std::streambuf, public std::ostream {
 public:
  explicit CopiedOutput(std::ostream& out) : std::ostream(this), out_(out) {}
  CopiedOutput(const CopiedOutput&) = delete;
  CopiedOutput& operator=(const CopiedOutput&) = delete;
  ~CopiedOutput() override = default;

  // What was printed, without the newline that ends it.
  std::string Copy() const;

 private:
  std::streambuf::int_type overflow(std::streambuf::int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

  std::ostream& out_;
  std::string copy_;
};
