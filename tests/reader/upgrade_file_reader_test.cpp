#include "device/upgrade_file_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "device/exception.h"
#include "device/memory_images.h"
#include "flash_image_fixture.h"

namespace {

// A data record with a correct checksum.
std::string DataRecord(std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(bytes.size()), offset);
  std::string line = text;
  unsigned sum = static_cast<unsigned>(bytes.size()) + (offset >> 8) + (offset & 0xFFu);
  for (std::uint8_t byte : bytes) {
    std::snprintf(text, sizeof text, "%02X", byte);
    line += text;
    sum += byte;
  }
  std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

std::vector<std::uint8_t> Counting(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t k = 0; k < count; ++k) {
    bytes[k] = static_cast<std::uint8_t>(k * 3 + 1);
  }
  return bytes;
}

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<StoredBytes> stored;
  std::string error = {};  // empty when the whole text loads
  bool conversion_error = false;
  std::size_t error_line = 0;
  std::size_t checksum_faults = 0;
  std::size_t first_fault_line = 0;
};

void PrintTo(const ReadCase& read_case, std::ostream* os) { *os << read_case.name; }

const std::vector<ReadCase>& ReadCases() {
  static const std::vector<ReadCase> cases = {
      {"DataRecordsOnlyStoreAtBaseZero",
       ":0400100001020304E2\n:02FFFE00AABB9C\n",
       {{0x10, {0x01, 0x02, 0x03, 0x04}}, {0xFFFE, {0xAA, 0xBB}}}},
      {"SegmentRecordsMoveTheBaseUpAndBack",
       ":020000021000EC\n:020000001122CB\n:020000020000FC\n:0100050033C7\n",
       {{0x10000, {0x11, 0x22}}, {0x00005, {0x33}}}},
      {"CountZeroStoresNothing", ":00001000F0\n", {}},
      {"RecordAtFFF8RunsOnPastTheSegmentEnd",
       ":10FFF800A0A1A2A3A4A5A6A7A8A9AAABACADAEAF81\n",
       {{0xFFF8,
         {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
          0xAF}}}},
      {"LowerCaseDigits",
       ":02abcd00feed9b\n:020000021a00e2\n:01000000ab54\n",
       {{0xABCD, {0xFE, 0xED}}, {0x1A000, {0xAB}}}},
      {"LinearAddressRecordsMoveTheBase",
       ":020000040001F9\n:02001000C0DE50\n:020000040000FA\n:010020005A85\n",
       {{0x10010, {0xC0, 0xDE}}, {0x00020, {0x5A}}}},
      {"StartAddressRecordsStoreNothing",
       ":020000021000EC\n:0400000312345678E5\n:0400000500001234B1\n",
       {}},
      {"Type12CountsAsSegmentRecord", ":020000121000DC\n:01008000552A\n", {{0x10080, {0x55}}}},
      {"OtherTypesAreDataRecords", ":0100700699F0\n", {{0x70, {0x99}}}},
      {"TypesEndingIn1AreEndOfFileRecords", ":0100701199E5\n:010071F19805\n", {}},
      {"Types13To15AndFFAreDataRecords",
       ":01007213AAD0\n:01007314BBBD\n:01007415CCAA\n:010075FFDDAE\n",
       {{0x72, {0xAA, 0xBB, 0xCC, 0xDD}}}},
      {"DataAfterTheEndOfFileRecordIsStored", ":00000001FF\n:01002000449B\n", {{0x20, {0x44}}}},
      {"WrongChecksumLoadsAndIsNoted", ":0100300055FF\n", {{0x30, {0x55}}}, {}, false, 0, 1, 1},
      {"ChecksumFaultsAreCountedFromTheFirst",
       ":01003000557A\n:020000021000ED\n:00000001FE\n",
       {{0x30, {0x55}}}, {}, false, 0, 2, 2},
      {"CrLfLineEnds",
       ":020000021000EC\r\n:020040006677E1\r\n:00000001FF\r\n",
       {{0x10040, {0x66, 0x77}}}},
      {"LoneCrLineEnds",
       ":020000021000EC\r:020040006677E1\r:00000001FF\r",
       {{0x10040, {0x66, 0x77}}}},
      {"MixedLineEnds",
       ":01003000557A\r:010031006668\n:010032007756\r\n\r:010033008844",
       {{0x30, {0x55, 0x66, 0x77, 0x88}}}},
      {"Record28BytesLong", DataRecord(0x0100, Counting(28)), {{0x0100, Counting(28)}}},
      {"Record255BytesLong", DataRecord(0x0200, Counting(255)), {{0x0200, Counting(255)}}},
      {"LineLongerThanAnyRecordIsOneLine",
       ":01009000AAC5" + std::string(5000, 'Z') + "\r\n:01008000552A\n",
       {{0x90, {0xAA}}, {0x80, {0x55}}}},
      {"LastLineWithoutLineEndHasNoChecksum", ":020040006677", {{0x40, {0x66, 0x77}}}, {}, false, 0, 1, 1},
      {"EmptyAndBlankLinesAreSkipped",
       "\n:01006000118E\n \t \n\r\n\n          \t      \t   \n:01006100227C",
       {{0x60, {0x11}}, {0x61, {0x22}}}},
      {"CountOneLargerTakesTheChecksumAsLastByte",
       ":0300500011227A\n",
       {{0x50, {0x11, 0x22, 0x7A}}}, {}, false, 0, 1, 1},
      {"CountTwoLargerFailsAtTheLineEnd",
       ":0400500011227A\n",
       {{0x50, {0x11, 0x22, 0x7A}}},
       "The record has 2 data bytes, its count says 4",
       false, 1},
      {"CountTwoLargerFailsAtACrLfLineEnd",
       ":0400500011227A\r\n",
       {{0x50, {0x11, 0x22, 0x7A}}},
       "The record has 2 data bytes, its count says 4",
       false, 1},
      {"CountTwoLargerFailsAtALoneCr",
       ":01003000557A\r:0400500011227A\r",
       {{0x30, {0x55}}, {0x50, {0x11, 0x22, 0x7A}}},
       "The record has 2 data bytes, its count says 4",
       false, 2},
      {"CountOneLargerFailsAtTheEndOfTheText",
       ":030040006677",
       {{0x40, {0x66, 0x77}}},
       "The record has 1 data byte, its count says 3",
       false, 1},
      {"CountFourLargerSaysHowManyBytesTheRecordHas",
       ":020000021000EC\n:01007000AAE5\n:100090000104070A0D101316191C1F2292\n",
       {{0x10070, {0xAA}},
        {0x10090, {0x01, 0x04, 0x07, 0x0A, 0x0D, 0x10, 0x13, 0x16, 0x19, 0x1C, 0x1F, 0x22, 0x92}}},
       "The record has 12 data bytes, its count says 16",
       false, 3},
      {"RecordEndingInHalfAByteSaysHowManyBytesItHas",
       ":0400500011227\n",
       {{0x50, {0x11, 0x22}}},
       "The record has 1 data byte, its count says 4",
       false, 1},
      {"CountWithoutAnyDataSaysNone",
       ":01005000\n",
       {},
       "The record has 0 data bytes, its count says 1",
       false, 1},
      {"NonHexAtTheRecordEndIsStillAConversionError",
       ":0400500011227G\n",
       {{0x50, {0x11, 0x22}}},
       "'0x7G' is not a valid integer value",
       true, 1},
      {"BlankAtTheRecordEndIsStillAConversionError",
       ":0400500011227A \n",
       {{0x50, {0x11, 0x22, 0x7A}}},
       "'0x \\x0A' is not a valid integer value",
       true, 1},
      {"G7AsSecondByteKeepsTheFirst",
       ":0100100011DE\n:03002000AAG7CC00\n:01003000557A\n",
       {{0x10, {0x11}}, {0x20, {0xAA}}},
       "'0xG7' is not a valid integer value",
       true, 2},
      {"ControlBytesInAFieldAreShownEscaped",
       ":02001000AA\x01\x1B\n",
       {{0x10, {0xAA}}},
       "'0x\\x01\\x1B' is not a valid integer value",
       true, 1},
      {"NulInAFieldIsShownEscaped",
       std::string(":0100100011DE\n:") + std::string(2, '\0') + "001000AA58\n",
       {{0x10, {0x11}}},
       "'0x\\x00\\x00' is not a valid integer value",
       true, 2},
      {"BadSegmentFieldNamesTheAppendedZero",
       ":02000002100G00\n",
       {},
       "'0x100G0' is not a valid integer value",
       true, 1},
      {"BlankInTheCountFails", ": 1003000557A\n", {}, "'0x 1' is not a valid integer value", true, 1},
      {"AddressPastTheFlashEndStopsThere",
       ":020000021000EC\n:04FFFE00A1A2A3A475\n",
       {{0x1FFFE, {0xA1, 0xA2}}},
       "Address 0x20000 is outside the flash (0x00000 to 0x1FFFF)",
       false, 2},
      {"AddressFarOutsideDoesNotWrap",
       ":02000004FFFFFC\n:01FFFF00AA57\n",
       {},
       "Address 0xFFFFFFFF is outside the flash (0x00000 to 0x1FFFF)",
       false, 2},
      {"ShortLineIsRefused",
       "\n:01006000118E\n:0100\n:01006100227C\n",
       {{0x60, {0x11}}},
       "The line is too short to be a record",
       false, 3},
      {"BlanksBeforeTheRecordMarkAreRefused",
       ":01006000118E\n\n  :01006100227C\n:01006200336A\n",
       {{0x60, {0x11}}},
       "The record must start with ':' in the first column, not after blanks",
       false, 3},
      {"TabBeforeAShortRecordSaysWhereItMustStart",
       "\t:0100\n",
       {},
       "The record must start with ':' in the first column, not after blanks",
       false, 1},
      {"ByteOrderMarkAtTheStartIsSkipped",
       "\xEF\xBB\xBF:01006000118E\r\n:01006100227C\r\n",
       {{0x60, {0x11}}, {0x61, {0x22}}}},
      {"ByteOrderMarkAloneIsAnEmptyFile", "\xEF\xBB\xBF", {}},
      {"ByteOrderMarkAfterTheStartIsText",
       ":01006000118E\n\xEF\xBB\xBF:01006100227C\n",
       {{0x60, {0x11}}},
       "'0x\\xBB\\xBF' is not a valid integer value",
       true, 2},
      {"SecondByteOrderMarkIsText",
       "\xEF\xBB\xBF\xEF\xBB\xBF:01006100227C\n",
       {},
       "'0x\\xBB\\xBF' is not a valid integer value",
       true, 1},
      {"StartOfAByteOrderMarkIsText",
       "\xEF\xBB:01006000118E\n",
       {},
       "'0x\\xBB:' is not a valid integer value",
       true, 1},
  };
  return cases;
}

enum class Source { kText, kFile };

void PrintTo(Source source, std::ostream* os) {
  *os << (source == Source::kFile ? "File" : "Text");
}

class ReadUpgradeTest : public FlashImageTest,
                        public ::testing::WithParamInterface<std::tuple<ReadCase, Source>> {
 protected:
  void Read(const std::string& text, Source source, ReadNotes& notes) {
    if (source == Source::kFile) {
      ASSERT_FALSE(ReadUpgradeFile(WriteScratchFile(text), notes));
    } else {
      ReadUpgradeText(text, notes);
    }
  }
};

TEST_P(ReadUpgradeTest, StoresEachRecordNotesBadChecksumsAndStopsAtTheFirstFault) {
  const auto& [read_case, source] = GetParam();
  std::string error;
  bool conversion_error = false;
  std::size_t error_line = 0;
  ReadNotes notes;
  try {
    Read(read_case.text, source, notes);
  } catch (const EConvertError& exception) {
    error = exception.Message();
    conversion_error = true;
    error_line = exception.Line();
  } catch (const Exception& exception) {
    error = exception.Message();
    error_line = exception.Line();
  }
  EXPECT_EQ(error, read_case.error);
  EXPECT_EQ(conversion_error, read_case.conversion_error);
  EXPECT_EQ(error_line, read_case.error_line);
  EXPECT_TRUE(std::all_of(error.begin(), error.end(), [](char c) { return c >= ' ' && c <= '~'; }));
  EXPECT_TRUE(FlashImageIs(ExpectedImage(read_case.stored)));
  if (error.empty()) {
    EXPECT_EQ(notes.checksum_faults, read_case.checksum_faults);
    EXPECT_EQ(notes.first_fault_line, read_case.first_fault_line);
  }
}

INSTANTIATE_TEST_SUITE_P(Records, ReadUpgradeTest,
                         ::testing::Combine(::testing::ValuesIn(ReadCases()),
                                            ::testing::Values(Source::kText, Source::kFile)),
                         [](const ::testing::TestParamInfo<ReadUpgradeTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Source::kFile ? "_File" : "_Text");
                         });

using ReadUpgradeFileTest = FlashImageTest;

TEST(ReadNotesTest, SaysWhatIsWrongWithTheChecksumAndHowOftenItIs) {
  const struct {
    const char* text;
    const char* described;
  } cases[] = {
      {":0100300055FF\n",
       "wrong checksum (the checksum is 0xFF, but the record's bytes need 0x7A)"},
      {":0300500011227A\n:0100300055FF\n", "wrong checksum (the record ends before its checksum); 1 more record has one"},
      {":0100300055ZZ\n:0100300055FF\n:0100300055FE\n",
       "wrong checksum (the record holds a character that is not a hexadecimal digit); 2 more "
       "records have one"},
  };
  ASSERT_TRUE(AllocImages());
  for (const auto& c : cases) {
    ReadNotes notes;
    ReadUpgradeText(c.text, notes);
    EXPECT_EQ(notes.Describe(), c.described);
  }
  FreeImages();
}

TEST_F(ReadUpgradeFileTest, EachReadStartsAtBaseZero) {
  ReadUpgradeText(":020000021000EC\n");
  ReadUpgradeText(":01000000AA55\n");
  EXPECT_TRUE(FlashImageIs(ExpectedImage({{0x00000, {0xAA}}})));
}

TEST_F(ReadUpgradeFileTest, FileThatCannotBeOpenedLeavesTheImageAlone) {
  std::fill(FlashImage, FlashImage + FlashSize, 0x12);
  const std::vector<std::uint8_t> before(FlashImage, FlashImage + FlashSize);

  const std::optional<Error> missing = ReadUpgradeFile(ScratchPath() + ".missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->error_number, ENOENT);
  const std::optional<Error> folder = ReadUpgradeFile(::testing::TempDir());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->error_number, EISDIR);

  EXPECT_TRUE(FlashImageIs(before));
}

struct PiecesRead {
  std::vector<std::uint8_t> image;
  std::string error;
  std::size_t checksum_faults = 0;
};

PiecesRead ReadInPieces(const std::vector<std::string_view>& pieces) {
  ClearFlashImage();
  PiecesRead outcome;
  UpgradeTextReader reader;
  try {
    for (std::string_view piece : pieces) {
      reader.Feed(piece);
    }
    reader.Finish();
  } catch (const Exception& exception) {
    outcome.error = exception.Message() + " in line " + std::to_string(exception.Line());
  }
  outcome.checksum_faults = reader.Notes().checksum_faults;
  outcome.image.assign(FlashImage, FlashImage + FlashSize);
  return outcome;
}

TEST_F(ReadUpgradeFileTest, TextInPiecesReadsAsAWholeWhereverItIsCut) {
  const std::string text = ":020000021000EC\r\n:01009000AAC5" + std::string(600, 'Z') +
                           "\r\n\r\n:0300400066778F\r\r:0400500011227A\r\n";
  const std::string_view all = text;
  const PiecesRead whole = ReadInPieces({all});
  ASSERT_EQ(whole.error, "The record has 2 data bytes, its count says 4 in line 6");
  ASSERT_EQ(whole.checksum_faults, 1U);
  ASSERT_EQ(whole.image,
            ExpectedImage(
                {{0x10090, {0xAA}}, {0x10040, {0x66, 0x77, 0x8F}}, {0x10050, {0x11, 0x22, 0x7A}}}));

  for (std::size_t cut = 0; cut <= all.size(); ++cut) {
    const PiecesRead cut_once = ReadInPieces({all.substr(0, cut), all.substr(cut)});
    ASSERT_EQ(cut_once.error, whole.error) << "cut at " << cut;
    ASSERT_EQ(cut_once.checksum_faults, whole.checksum_faults) << "cut at " << cut;
    ASSERT_TRUE(cut_once.image == whole.image) << "cut at " << cut;
  }
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < all.size(); ++i) {
    characters.push_back(all.substr(i, 1));
  }
  const PiecesRead one_by_one = ReadInPieces(characters);
  EXPECT_EQ(one_by_one.error, whole.error);
  EXPECT_TRUE(one_by_one.image == whole.image);
}

// The byte order mark is told from text by the first bytes of the whole
// text, however they arrive.
TEST_F(ReadUpgradeFileTest, ByteOrderMarkInPiecesReadsAsAWholeWhereverItIsCut) {
  const std::string texts[] = {"\xEF\xBB\xBF:01006000118E\n", "\xEF\xBB:01006000118E\n",
                               "\xEF:01006000118E\n", "\xEF\xBB\xBF", "\xEF\xBB"};
  const std::vector<std::uint8_t> skipped = ExpectedImage({{0x60, {0x11}}});
  ASSERT_TRUE(ReadInPieces({texts[0]}).image == skipped);
  for (const std::string& text : texts) {
    const std::string_view all = text;
    const PiecesRead whole = ReadInPieces({all});
    for (std::size_t first = 0; first <= all.size(); ++first) {
      for (std::size_t second = first; second <= all.size(); ++second) {
        const PiecesRead cut = ReadInPieces(
            {all.substr(0, first), all.substr(first, second - first), all.substr(second)});
        ASSERT_EQ(cut.error, whole.error) << "cut at " << first << " and " << second;
        ASSERT_TRUE(cut.image == whole.image) << "cut at " << first << " and " << second;
      }
    }
  }
}

// A failure in the first record of a text whose first record has no ':' is
// marked, whatever failed; a broken record that has its ':', or a failure
// further on, is the reader's own as before.
TEST_F(ReadUpgradeFileTest, MarksAFailureInAFirstRecordWithoutItsMarkAsNoIntelHex) {
  const struct {
    const char* name;
    std::string text;
    bool marked;
    std::size_t line;
  } cases[] = {
      {"Binary", std::string("\x94\x0F\x00\x7A\x3C\xE1\x11\x0C\x94\x4F\x00", 11), true, 1},
      {"Elf", std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16), true, 1},
      {"Text", "Release notes for the firmware\n:0100300055" "7A\n", true, 1},
      {"ShortText", "hi\n", true, 1},
      {"AfterBlankLines", "\n  \nRelease notes\n", true, 3},
      {"BlanksBeforeTheMark", "  :0100300055" "7A\n", false, 1},
      {"BrokenFirstRecord", ":01003000G5" "7A\n", false, 1},
      {"TextAfterARecord", ":0100300055" "7A\nRelease notes\n", false, 2},
  };
  for (const auto& c : cases) {
    bool marked = false;
    std::size_t line = 0;
    try {
      ReadUpgradeText(c.text);
      ADD_FAILURE() << c.name << ": read without a failure";
    } catch (const Exception& exception) {
      marked = exception.InTextThatIsNoIntelHex();
      line = exception.Line();
    }
    EXPECT_EQ(marked, c.marked) << c.name;
    EXPECT_EQ(line, c.line) << c.name;
  }
}

TEST(ExceptionTest, ConversionErrorIsAnExceptionAndAStandardOne) {
  try {
    throw EConvertError("'0x' is not a valid integer value");
  } catch (const Exception& exception) {
    EXPECT_EQ(exception.Message(), "'0x' is not a valid integer value");
    EXPECT_STREQ(exception.what(), "'0x' is not a valid integer value");
  }
}

}  // namespace
