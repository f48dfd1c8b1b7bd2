#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Converts "0x" followed by one or more hexadecimal digits (either case) to
// a signed 32-bit integer. Any other text, or a value above 0x7FFFFFFF,
// throws EConvertError "'<text>' is not a valid integer value", the bytes
// of <text> below 0x20 or above 0x7E shown as \xHH.
std::int32_t StrToInt(std::string_view text);

// The value of a hexadecimal digit as StrToInt reads it; -1 for any other
// character. A table, since digits and letters alternate unpredictably.
inline int HexDigitValue(char c) {
  static constexpr auto kValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit) {
      values['0' + digit] = static_cast<std::int8_t>(digit);
    }
    for (int letter = 0; letter < 6; ++letter) {
      values['A' + letter] = static_cast<std::int8_t>(10 + letter);
      values['a' + letter] = static_cast<std::int8_t>(10 + letter);
    }
    return values;
  }();
  return kValues[static_cast<unsigned char>(c)];
}
