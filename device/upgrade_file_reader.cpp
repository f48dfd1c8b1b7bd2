#include "device/upgrade_file_reader.h"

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
#include "platform/input_file.h"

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

// Editors that write UTF-8 may put this at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlankCharacter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsBlank(std::string_view body) {
  return std::all_of(body.begin(), body.end(), IsBlankCharacter);
}

// A record moved to the right: every field would be taken from the wrong
// characters.
bool StartsWithBlanksBeforeMark(std::string_view body) {
  const auto first = std::find_if_not(body.begin(), body.end(), IsBlankCharacter);
  return first != body.begin() && first != body.end() && *first == ':';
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

// "The record has 12 data bytes, its count says 16": the record's digits
// end before data byte `missing`; of the pairs before it, the last is the
// checksum.
std::string ShortRecordMessage(std::size_t missing, std::int32_t count) {
  const std::size_t data_bytes = std::max<std::size_t>(missing, 1) - 1;
  return "The record has " + std::to_string(data_bytes) +
         (data_bytes == 1 ? " data byte" : " data bytes") + ", its count says " +
         std::to_string(count);
}

// A data byte: two digits within the line read directly; digits that run
// into the line's end mean the count is too large; anything else goes
// through the conversion and its error.
std::int32_t ConvertByte(const TextLine& line, std::size_t first, std::size_t k,
                         std::int32_t count) {
  if (first + 1 < line.body.size()) {
    const int high = HexDigitValue(line.body[first]);
    const int low = HexDigitValue(line.body[first + 1]);
    if (high >= 0 && low >= 0) {
      return high * 16 + low;
    }
  } else if (first >= line.body.size() || HexDigitValue(line.body[first]) >= 0) {
    throw Exception(ShortRecordMessage(k, count));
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
    const auto index = static_cast<std::size_t>(k);
    const std::int32_t value =
        ConvertByte(line, kFieldPosition + kByteLength * index, index, count);
    const std::uint64_t address = start + static_cast<std::uint64_t>(k);
    if (address >= FlashSize) {
      throw Exception(OutsideFlashMessage(address));
    }
    image[address] = static_cast<std::uint8_t>(value);
  }
}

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
  const bool first_record = !std::exchange(record_seen_, true);
  try {
    ReadRecord(body, line_end);
  } catch (Exception& exception) {
    exception.SetLine(line_number_);
    if (first_record && *std::find_if_not(body.begin(), body.end(), IsBlankCharacter) != ':') {
      exception.SetInTextThatIsNoIntelHex();
    }
    throw;
  }
}

void UpgradeTextReader::ReadRecord(std::string_view body, bool line_end) {
  const TextLine line{body, line_end};
  if (StartsWithBlanksBeforeMark(body)) {
    throw Exception("The record must start with ':' in the first column, not after blanks");
  }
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
  if (at_text_start_) {
    while (!piece.empty() && mark_matched_ < kByteOrderMark.size() &&
           piece.front() == kByteOrderMark[mark_matched_]) {
      ++mark_matched_;
      piece.remove_prefix(1);
    }
    if (mark_matched_ < kByteOrderMark.size() && piece.empty()) {
      return;
    }
    at_text_start_ = false;
    if (mark_matched_ < kByteOrderMark.size()) {
      // Not a byte order mark after all: its first bytes are text.
      FeedLines(kByteOrderMark.substr(0, mark_matched_));
    }
  }
  FeedLines(piece);
}

void UpgradeTextReader::FeedLines(std::string_view piece) {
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
  if (std::exchange(at_text_start_, false) && mark_matched_ < kByteOrderMark.size()) {
    FeedLines(kByteOrderMark.substr(0, mark_matched_));
  }
  if (partial_length_ > 0) {
    partial_length_ = 0;
    ReadLine(partial_, false);
    partial_.clear();
  }
}

std::optional<Error> ReadUpgradeFile(const std::string& FileName, ReadNotes& notes) {
  UpgradeTextReader reader;
  if (std::optional<Error> error = ReadInput(FileName, kLargestUpgradeFile,
                                             [&reader](std::string_view block) { reader.Feed(block); })) {
    return error;
  }
  reader.Finish();
  notes = reader.Notes();
  return std::nullopt;
}

std::optional<Error> ReadUpgradeFile(const std::string& FileName) {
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
