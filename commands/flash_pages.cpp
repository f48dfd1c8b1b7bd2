#include "commands/flash_pages.h"

#include <algorithm>

bool PageIsBlank(const std::uint8_t* page) {
  return std::all_of(page, page + kPageSize, [](std::uint8_t byte) { return byte == 0xFF; });
}
