#include "device/str_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "device/exception.h"

namespace {

struct ValidCase {
  const char* text;
  std::int32_t value;
};

void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.text; }

class StrToIntValidTest : public ::testing::TestWithParam<ValidCase> {};

TEST_P(StrToIntValidTest, ReadsHexadecimal) {
  EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntValidTest,
                         ::testing::Values(ValidCase{"0x0", 0}, ValidCase{"0xFF", 0xFF},
                                           ValidCase{"0xff", 0xFF}, ValidCase{"0xaBcD", 0xABCD},
                                           ValidCase{"0x100000", 0x100000},
                                           ValidCase{"0x0000000001", 1},
                                           ValidCase{"0x7FFFFFFF", 0x7FFFFFFF}));

struct InvalidCase {
  std::string text;
  std::string shown;  // the text as the message names it
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << '"' << c.shown << '"'; }

class StrToIntInvalidTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(StrToIntInvalidTest, FailsNamingTheWholeTextInPrintableCharacters) {
  try {
    StrToInt(GetParam().text);
    FAIL() << "converted";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "'" + GetParam().shown + "' is not a valid integer value");
  }
}

InvalidCase Same(const char* text) { return {text, text}; }

INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntInvalidTest,
    ::testing::Values(Same("0x"), Same(""), Same("FF"), Same("12"), Same("0X1F"), Same("-0x1"),
                      Same("+0x1"), Same("0x-1"), Same("0x+1"), Same(" 0x1"), Same("0x 1"),
                      Same("0x1 "), Same("0xG7"), Same("0x80000000"),
                      InvalidCase{"0x1\n", "0x1\\x0A"}, InvalidCase{"0x\n", "0x\\x0A"},
                      InvalidCase{"0x1\n0", "0x1\\x0A0"}, InvalidCase{std::string("0x1\0", 4), "0x1\\x00"},
                      InvalidCase{"0x\x1B[", "0x\\x1B["}, InvalidCase{"0x\xC3\xA9", "0x\\xC3\\xA9"},
                      InvalidCase{"0x\x7F", "0x\\x7F"}));

}  // namespace
