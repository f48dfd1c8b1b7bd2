#include "device/upgrade_file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/exception.h"
#include "device/memory_images.h"
#include "device/str_to_int.h"

namespace {

constexpr std::size_t kCountPosition = 1;
constexpr std::size_t kCountLength = 2;
constexpr std::size_t kOffsetPosition = 3;
constexpr std::size_t kOffsetLength = 4;
constexpr std::size_t kTypeFirstPosition = 7;
constexpr std::size_t kKindPosition = 8;
constexpr std::size_t kFieldPosition = 9;
constexpr std::size_t kBaseFieldLength = 4;
constexpr std::size_t kByteLength = 2;
constexpr std::size_t kMostDataBytes = 0xFF;
constexpr std::uint64_t kLinearBaseUnit = 0x10000;
constexpr std::size_t kFileBlockSize = 0x10000;

// Every field lies within this many characters of a line's start, so of a
// line that is split between pieces only these need to be kept.
constexpr std::size_t kKeptCharacters = kFieldPosition + kByteLength * kMostDataBytes;

// One line as a record sees it: its characters (at least the kept ones)
// and, when the line ended with one, the line feed after them. A field
// that reaches into the line feed contains it; positions past the end of
// the line contribute nothing.
struct TextLine {
  std::string_view body;
  bool line_feed;

  std::size_t Length() const { return body.size() + (line_feed ? 1 : 0); }
  char At(std::size_t position) const { return position < body.size() ? body[position] : '\n'; }
};

bool IsBlank(std::string_view body) {
  return std::all_of(body.begin(), body.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  });
}

// Converts "0x", the line's characters of the field and `suffix`.
std::int32_t ConvertField(const TextLine& line, std::size_t first, std::size_t length,
                          std::string_view suffix = {}) {
  char text[2 + kBaseFieldLength + 1] = {'0', 'x'};
  std::size_t size = 2;
  const std::size_t end = std::min(first + length, line.Length());
  for (std::size_t position = first; position < end; ++position) {
    text[size++] = line.At(position);
  }
  for (char c : suffix) {
    text[size++] = c;
  }
  return StrToInt(std::string_view(text, size));
}

// A data byte: two digits within the line read directly, anything else
// through the conversion and its error.
std::int32_t ConvertByte(const TextLine& line, std::size_t first) {
  if (first + 1 < line.body.size()) {
    const int high = HexDigitValue(line.body[first]);
    const int low = HexDigitValue(line.body[first + 1]);
    if (high >= 0 && low >= 0) {
      return high * 16 + low;
    }
  }
  return ConvertField(line, first, kByteLength);
}

std::string OutsideFlashMessage(std::uint64_t address, std::size_t line_number) {
  char text[128];
  std::snprintf(text, sizeof text,
                "Address 0x%05" PRIX64 " in line %zu is outside the flash (0x00000 to 0x%05" PRIX32
                ")",
                address, line_number, FlashSize - 1);
  return text;
}

void StoreData(const TextLine& record, std::uint64_t base, std::size_t line_number) {
  const std::int32_t count = ConvertField(record, kCountPosition, kCountLength);
  const std::uint64_t start =
      base + static_cast<std::uint64_t>(ConvertField(record, kOffsetPosition, kOffsetLength));
  // Local copies: a byte stored through the image pointer could otherwise
  // alias them and force a reload for every byte.
  const TextLine line = record;
  std::uint8_t* const image = FlashImage;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t value =
        ConvertByte(line, kFieldPosition + kByteLength * static_cast<std::size_t>(k));
    const std::uint64_t address = start + static_cast<std::uint64_t>(k);
    if (address >= FlashSize) {
      throw Exception(OutsideFlashMessage(address, line_number));
    }
    image[address] = static_cast<std::uint8_t>(value);
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void UpgradeTextReader::ReadLine(std::string_view body, bool line_feed) {
  ++line_number_;
  const TextLine line{body, line_feed};
  if (line.Length() <= kKindPosition) {
    if (IsBlank(body)) {
      return;
    }
    throw Exception("Line " + std::to_string(line_number_) + " is too short to be a record");
  }
  const char kind = line.At(kKindPosition);
  const bool type_starts_with_zero = line.At(kTypeFirstPosition) == '0';
  if (kind == '2') {
    base_ = static_cast<std::uint64_t>(ConvertField(line, kFieldPosition, kBaseFieldLength, "0"));
  } else if (kind == '1') {
    // End of file: the lines after it are read all the same.
  } else if (type_starts_with_zero && (kind == '3' || kind == '5')) {
    // Start address: not flash data.
  } else if (type_starts_with_zero && kind == '4') {
    base_ = static_cast<std::uint64_t>(ConvertField(line, kFieldPosition, kBaseFieldLength)) *
            kLinearBaseUnit;
  } else {
    StoreData(line, base_, line_number_);
  }
}

void UpgradeTextReader::Feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    if (end == std::string_view::npos) {
      partial_.append(part.substr(0, kKeptCharacters - std::min(kKeptCharacters, partial_.size())));
      partial_length_ += part.size();
      return;
    }
    piece.remove_prefix(end + 1);
    std::string_view body = part;
    bool whole = true;
    if (partial_length_ > 0) {
      partial_.append(part.substr(0, kKeptCharacters - std::min(kKeptCharacters, partial_.size())));
      whole = partial_length_ + part.size() == partial_.size();
      body = partial_;
    }
    // Read as text: CR-LF arrives as LF. A cut line has lost its CR, which
    // lay beyond every field anyway.
    if (whole && !body.empty() && body.back() == '\r') {
      body.remove_suffix(1);
    }
    partial_length_ = 0;
    ReadLine(body, true);
    partial_.clear();
  }
}

void UpgradeTextReader::Finish() {
  if (partial_length_ > 0) {
    partial_length_ = 0;
    ReadLine(partial_, false);
    partial_.clear();
  }
}

bool ReadUpgradeFile(const std::string& FileName) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(FileName.c_str(), "rb"));
  if (!file) {
    return false;
  }
  // A directory opens for reading but holds no text.
  struct stat status {};
  if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    file.reset();
    errno = EISDIR;
    return false;
  }
  UpgradeTextReader reader;
  const std::unique_ptr<char[]> block(new char[kFileBlockSize]);
  for (;;) {
    const std::size_t size = std::fread(block.get(), 1, kFileBlockSize, file.get());
    if (size == 0) {
      break;
    }
    reader.Feed(std::string_view(block.get(), size));
  }
  if (std::ferror(file.get())) {
    throw Exception(std::string("The file could not be read to its end (") + std::strerror(errno) +
                    ")");
  }
  reader.Finish();
  return true;
}

void ReadUpgradeText(std::string_view Text) {
  UpgradeTextReader reader;
  reader.Feed(Text);
  reader.Finish();
}
