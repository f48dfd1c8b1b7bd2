#include "cables/gpio/gpio_option.h"

#include <array>
#include <charconv>
#include <set>
#include <utility>

namespace {

constexpr unsigned kLargestOffset = 65535;

Error Malformed(const std::string& text) {
  return Error::Usage("--gpio takes CHIP:RES,MOSI,SCK,MISO, for example gpiochip0:25,10,11,9, "
                      "not '" + text + "'");
}

}  // namespace

bool ParseChipOffsets(const std::string& text, std::string& chip, std::span<unsigned> offsets) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    return false;
  }
  const char* next = text.data() + colon + 1;
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const auto [stop, result] = std::from_chars(next, end, offsets[i]);
    const bool last = i + 1 == offsets.size();
    if (result != std::errc() || offsets[i] > kLargestOffset || stop == next ||
        (last ? stop != end : stop == end || *stop != ',')) {
      return false;
    }
    next = stop + 1;
  }
  chip = text.substr(0, colon);
  return true;
}

std::optional<Error> ParseGpioOption(const std::string& text, GpioLines& lines) {
  std::string chip;
  std::array<unsigned, 4> offsets{};
  if (!ParseChipOffsets(text, chip, offsets)) {
    return Malformed(text);
  }
  std::set<unsigned> seen;
  for (const unsigned offset : offsets) {
    if (!seen.insert(offset).second) {
      return Error::Usage("--gpio names line " + std::to_string(offset) +
                          " twice: each of RES, MOSI, SCK and MISO needs a line of its own");
    }
  }
  lines = {std::move(chip), offsets[0], offsets[1], offsets[2], offsets[3]};
  return std::nullopt;
}
