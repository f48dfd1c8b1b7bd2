#include "cli/copied_output.h"

std::string CopiedOutput::Copy() const {
  return copy_.ends_with('\n') ? copy_.substr(0, copy_.size() - 1) : copy_;
}

std::streambuf::int_type CopiedOutput::overflow(std::streambuf::int_type c) {
  using traits = std::streambuf::traits_type;
  if (!traits::eq_int_type(c, traits::eof())) {
    const char character = traits::to_char_type(c);
    copy_ += character;
    out_.put(character);
  }
  return traits::not_eof(c);
}

std::streamsize CopiedOutput::xsputn(const char* text, std::streamsize count) {
  copy_.append(text, static_cast<std::size_t>(count));
  out_.write(text, count);
  return count;
}

int CopiedOutput::sync() {
  out_.flush();
  return 0;
}
