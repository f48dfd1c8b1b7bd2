#include "cables/cable_options.h"

#include <charconv>

namespace {

constexpr std::uint32_t kHighestPortAddress = 0xFFFF - 2;

}  // namespace

std::optional<Error> ParsePortAddress(const std::string& text, std::uint16_t& address) {
  const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* const begin = text.data() + (prefixed ? 2 : 0);
  const char* const end = text.data() + text.size();
  std::uint32_t value = 0;
  const auto [stop, result] = std::from_chars(begin, end, value, 16);
  if (begin == end || result != std::errc() || stop != end || value == 0 ||
      value > kHighestPortAddress) {
    return Error::Usage(
        "--port-address takes a hexadecimal port address from 0x1 to 0xFFFD, such as 0x378, "
        "not '" + text + "'");
  }
  address = static_cast<std::uint16_t>(value);
  return std::nullopt;
}
