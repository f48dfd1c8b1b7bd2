#include "device/str_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>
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

class StrToIntInvalidTest : public ::testing::TestWithParam<std::string> {};

TEST_P(StrToIntInvalidTest, FailsNamingTheWholeText) {
  try {
    StrToInt(GetParam());
    FAIL() << "converted";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), "'" + GetParam() + "' is not a valid integer value");
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntInvalidTest,
                         ::testing::Values("0x", "", "FF", "12", "0X1F", "-0x1", "+0x1", "0x-1",
                                           "0x+1", " 0x1", "0x 1", "0x1 ", "0x1\n", "0x\n",
                                           "0x1\n0", "0xG7", "0x80000000",
                                           std::string("0x1\0", 4)));

}  // namespace
