#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

// Reads an upgrade file (Intel HEX records, *.ufw) into FlashImage, which the
// caller has allocated and cleared. Fields are taken from fixed character
// positions of each line, whatever its length; position 8 tells the record
// kind (positions 7-8 for 03, 04, 05):
//   "2"  extended segment address: the base becomes segment * 16;
//   "1"  end of file: ignored, the lines after it are still read;
//   "04" extended linear address: the base becomes value * 65536;
//   "03", "05" start addresses: skipped, they hold no flash data;
//   anything else: a data record, byte k stored at base + offset + k, with
//   no wrap at 64 KiB. The base is 0 when a read begins.
// A UTF-8 byte order mark at the very start of the text is skipped.
// A line ends at a line feed, a CR-LF or a lone CR; the line end belongs to
// the line as one line feed, so a field that reaches into it fails (a data
// byte is refused with the record's length instead, see below). Lines
// of blanks only, empty ones included, are skipped; other lines too short to
// have a position 8 are refused, as are records that start with blanks
// before their ':'. The record mark is not checked otherwise.
//
// Each field is converted just before its value is used, so whatever was
// stored before a failure stays stored. Failures throw, with the line they
// arose in (Exception::Line()), and marked when that line is the first
// record and starts with no ':' (Exception::InTextThatIsNoIntelHex()):
//   EConvertError  a field that is not a hexadecimal number;
//   Exception      a byte whose address lies outside FlashImage (nothing is
//                  stored outside it), a data record whose digits end before
//                  its count does (a count one larger takes the checksum as
//                  its last byte), a line too short to be a record, or one
//                  with blanks before its ':'.
//
// A record whose checksum does not hold is stored all the same and noted:
// whether to trust such a file is the caller's decision.
struct ReadNotes {
  std::size_t checksum_faults = 0;
  std::size_t first_fault_line = 0;
  std::string first_fault;  // what is wrong with that record's checksum

  // "wrong checksum (the checksum is 0xF2, but the record's bytes need
  // 0xF3)", and how many more records have one; the caller names the line.
  std::string Describe() const;
};

// Reads from a regular file or a pipe with a writer, of at most
// kLargestUpgradeFile bytes (a file for the whole flash is under 400 KB).
// The Error says why a file could not be opened or read to its end; it
// leaves FlashImage untouched unless the file was already being read.
inline constexpr std::size_t kLargestUpgradeFile = std::size_t{16} << 20;
[[nodiscard]] std::optional<Error> ReadUpgradeFile(const std::string& FileName, ReadNotes& notes);
[[nodiscard]] std::optional<Error> ReadUpgradeFile(const std::string& FileName);

// The same for upgrade-file text already in memory, as read from a file.
void ReadUpgradeText(std::string_view Text, ReadNotes& notes);
void ReadUpgradeText(std::string_view Text);

// The same for text that arrives in pieces: Feed each piece in turn, then
// Finish, which reads a last line that has no line end. A line may be
// split anywhere, CR-LF included. Only the start of a line that continues
// into the next piece is kept, as far as any record field can reach.
class UpgradeTextReader {
 public:
  void Feed(std::string_view piece);
  void Finish();
  const ReadNotes& Notes() const { return notes_; }

 private:
  void FeedLines(std::string_view piece);
  void ReadLine(std::string_view body, bool line_end);
  void ReadRecord(std::string_view body, bool line_end);

  std::uint64_t base_ = 0;
  std::size_t line_number_ = 0;
  bool record_seen_ = false;
  std::string partial_;
  std::size_t partial_length_ = 0;
  bool after_cr_ = false;  // a line feed that comes next ends no line
  // Until the text's first bytes have shown whether they are a UTF-8 byte
  // order mark, which is skipped; how many of its bytes have come so far.
  bool at_text_start_ = true;
  std::size_t mark_matched_ = 0;
  ReadNotes notes_;
};
