#include "platform/descriptor_output.h"

#include "platform/file_descriptor.h"

namespace {

constexpr std::size_t kFlushAt = 8192;

}  // namespace

std::optional<Error> DescriptorOutput::Finish() {
  Flush();
  if (error_number_ != 0) {
    return Error{Error::Kind::WriteOutput, {}, error_number_, {}};
  }
  return std::nullopt;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    const char character = traits_type::to_char_type(c);
    Put(&character, 1);
  }
  return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize count) {
  Put(text, static_cast<std::size_t>(count));
  return count;
}

// A failure shows on the stream too, for a caller that must know before
// the end.
int DescriptorOutput::sync() {
  Flush();
  return error_number_ == 0 ? 0 : -1;
}

void DescriptorOutput::Put(const char* text, std::size_t count) {
  pending_.append(text, count);
  if (pending_.size() >= kFlushAt) {
    Flush();
  }
}

// A failed write drops the rest: the stream's user reads on, and learns of
// the failure from Finish().
void DescriptorOutput::Flush() {
  if (error_number_ == 0) {
    error_number_ = WriteFully(fd_, pending_.data(), pending_.size());
  }
  pending_.clear();
}
