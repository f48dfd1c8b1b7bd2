#include "device/str_to_int.h"

#include <string>

#include "device/exception.h"
#include "platform/printable.h"

namespace {

constexpr std::string_view kHexPrefix = "0x";
constexpr std::uint32_t kLargest = 0x7FFFFFFF;

[[noreturn]] void Refuse(std::string_view text) {
  std::string message = "'";
  message.append(Printable(text));
  message.append("' is not a valid integer value");
  throw EConvertError(std::move(message));
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
  if (!text.starts_with(kHexPrefix) || text.size() == kHexPrefix.size()) {
    Refuse(text);
  }
  std::uint32_t value = 0;
  for (char c : text.substr(kHexPrefix.size())) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || value > (kLargest >> 4)) {
      Refuse(text);
    }
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);
}
