#include "device/upgrade_file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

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
// Count, two offset bytes, type and checksum: the bytes around the data.
constexpr std::size_t kFramingBytes = 5;

// Every field, the checksum included, lies within this many characters of
// a line's start, so of a line that is split between pieces only these need
// to be kept.
constexpr std::size_t kKeptCharacters = kFieldPosition + kByteLength * (kMostDataBytes + 1);

// One line as a record sees it: its characters (at least the kept ones)
// and, when the line had one, its line end, which a text stream hands over
// as one line feed. A field that reaches into the line end contains that
// line feed; positions past the end of the line contribute nothing.
struct TextLine {
  std::string_view body;
  bool line_end;

  std::size_t Length() const { return body.size() + (line_end ? 1 : 0); }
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

std::string OutsideFlashMessage(std::uint64_t address) {
  char text[128];
  std::snprintf(text, sizeof text,
                "Address 0x%05" PRIX64 " is outside the flash (0x00000 to 0x%05" PRIX32 ")",
                address, FlashSize - 1);
  return text;
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// What is wrong with the record's checksum, or nothing: the bytes from the
// count through the checksum add up to 0 modulo 256.
std::string ChecksumFault(const TextLine& line) {
  const int count_high = HexDigitValue(line.At(kCountPosition));
  const int count_low = HexDigitValue(line.At(kCountPosition + 1));
  if (count_high < 0 || count_low < 0) {
    return "the byte count is not a hexadecimal number";
  }
  const std::size_t bytes = static_cast<std::size_t>(count_high * 16 + count_low) + kFramingBytes;
  if (kCountPosition + kByteLength * bytes > line.body.size()) {
    return "the record ends before its checksum";
  }
  unsigned sum = 0;
  unsigned last = 0;
  for (std::size_t k = 0; k < bytes; ++k) {
    const int high = HexDigitValue(line.body[kCountPosition + kByteLength * k]);
    const int low = HexDigitValue(line.body[kCountPosition + kByteLength * k + 1]);
    if (high < 0 || low < 0) {
      return "the record holds a character that is not a hexadecimal digit";
    }
    last = static_cast<unsigned>(high * 16 + low);
    sum += last;
  }
  if ((sum & 0xFF) == 0) {
    return {};
  }
  return "the checksum is " + Hex(last) + ", but the record's bytes need " +
         Hex((0x100 - ((sum - last) & 0xFF)) & 0xFF);
}

void StoreData(const TextLine& record, std::uint64_t base) {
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
      throw Exception(OutsideFlashMessage(address));
    }
    image[address] = static_cast<std::uint8_t>(value);
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string ReadNotes::Describe() const {
  std::string text = "wrong checksum (" + first_fault + ")";
  if (checksum_faults > 1) {
    text += "; " + std::to_string(checksum_faults - 1) +
            (checksum_faults == 2 ? " more record has one" : " more records have one");
  }
  return text;
}

void UpgradeTextReader::ReadLine(std::string_view body, bool line_end) {
  ++line_number_;
  if (IsBlank(body)) {
    return;
  }
  try {
    ReadRecord(body, line_end);
  } catch (Exception& exception) {
    exception.SetLine(line_number_);
    throw;
  }
}

void UpgradeTextReader::ReadRecord(std::string_view body, bool line_end) {
  const TextLine line{body, line_end};
  if (line.Length() <= kKindPosition) {
    throw Exception("The line is too short to be a record");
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
    StoreData(line, base_);
  }
  if (std::string fault = ChecksumFault(line); !fault.empty()) {
    if (notes_.checksum_faults++ == 0) {
      notes_.first_fault_line = line_number_;
      notes_.first_fault = std::move(fault);
    }
  }
}

void UpgradeTextReader::Feed(std::string_view piece) {
  while (!piece.empty()) {
    if (std::exchange(after_cr_, false) && piece.front() == '\n') {
      piece.remove_prefix(1);
      continue;
    }
    const std::size_t end = piece.find_first_of("\r\n");
    const std::string_view part = piece.substr(0, end);
    if (end == std::string_view::npos) {
      partial_.append(part.substr(0, kKeptCharacters - std::min(kKeptCharacters, partial_.size())));
      partial_length_ += part.size();
      return;
    }
    after_cr_ = piece[end] == '\r';
    piece.remove_prefix(end + 1);
    std::string_view body = part;
    if (partial_length_ > 0) {
      partial_.append(part.substr(0, kKeptCharacters - std::min(kKeptCharacters, partial_.size())));
      body = partial_;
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

bool ReadUpgradeFile(const std::string& FileName, ReadNotes& notes) {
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
  notes = reader.Notes();
  return true;
}

bool ReadUpgradeFile(const std::string& FileName) {
  ReadNotes notes;
  return ReadUpgradeFile(FileName, notes);
}

void ReadUpgradeText(std::string_view Text, ReadNotes& notes) {
  UpgradeTextReader reader;
  reader.Feed(Text);
  reader.Finish();
  notes = reader.Notes();
}

void ReadUpgradeText(std::string_view Text) {
  ReadNotes notes;
  ReadUpgradeText(Text, notes);
}
