#include "cli/image_summary.h"

#include <cstdio>

#include "device/memory_images.h"

namespace {

constexpr int kPagesPerMapLine = 64;

std::string Address(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%05X", static_cast<unsigned>(address));
  return text;
}

void PrintFilledRanges(const std::uint8_t* image, std::ostream& out) {
  out << "Filled ranges (bytes other than 0xFF):";
  bool any = false;
  std::uint32_t address = 0;
  while (address < FlashSize) {
    if (image[address] == kErasedByte) {
      ++address;
      continue;
    }
    const std::uint32_t first = address;
    while (address < FlashSize && image[address] != kErasedByte) {
      ++address;
    }
    out << "\n  " << Address(first) << "-" << Address(address - 1) << "  " << address - first
        << (address - first == 1 ? " byte" : " bytes");
    any = true;
  }
  out << (any ? "\n" : " none\n");
}

void PrintPages(const std::uint8_t* image, std::ostream& out) {
  std::string map;
  int not_blank = 0;
  for (int page = 0; page < kPageCount; ++page) {
    if (page % kPagesPerMapLine == 0) {
      map += "  " + Address(static_cast<std::uint32_t>(page) * kPageSize) + " ";
    }
    const bool blank = PageIsBlank(image + static_cast<std::uint32_t>(page) * kPageSize);
    not_blank += blank ? 0 : 1;
    map += blank ? '.' : '#';
    if (page % kPagesPerMapLine == kPagesPerMapLine - 1) {
      map += '\n';
    }
  }
  out << "Pages not blank: " << not_blank << " of " << kPageCount << "\n"
      << "Page map, one character a page of " << kPageSize << " bytes ('#' not blank, '.' blank):\n"
      << map;
}

}  // namespace

void PrintImageSummary(const std::uint8_t* image, std::ostream& out) {
  std::uint32_t not_erased = 0;
  for (std::uint32_t address = 0; address < FlashSize; ++address) {
    not_erased += image[address] != kErasedByte ? 1 : 0;
  }
  out << "Bytes other than 0xFF: " << not_erased << " of " << FlashSize
      << " (a byte loaded as 0xFF looks like erased flash and is not counted)\n";
  PrintFilledRanges(image, out);
  PrintPages(image, out);
}
