#include "device/intel_hex_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "device/memory_images.h"

namespace {

constexpr std::uint32_t kBytesPerRecord = 16;
constexpr std::uint32_t kSegmentSpan = 0x10000;
constexpr std::uint8_t kDataRecord = 0x00;
constexpr std::uint8_t kSegmentRecord = 0x02;

void AppendByte(std::string& text, std::uint8_t value) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", value);
  text += digits;
}

// ":LLAAAATT<data>CC" with the checksum that makes the bytes sum to 0.
void AppendRecord(std::string& text, std::uint16_t address, std::uint8_t type,
                  const std::vector<std::uint8_t>& data) {
  const std::vector<std::uint8_t> head{static_cast<std::uint8_t>(data.size()),
                                       static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address & 0xFF), type};
  std::uint8_t sum = 0;
  text += ':';
  for (const std::vector<std::uint8_t>* part : {&head, &data}) {
    for (const std::uint8_t value : *part) {
      AppendByte(text, value);
      sum = static_cast<std::uint8_t>(sum + value);
    }
  }
  AppendByte(text, static_cast<std::uint8_t>(-sum));
  text += "\r\n";
}

}  // namespace

std::string IntelHexText(const std::uint8_t* image, std::uint32_t size) {
  std::string text;
  std::uint32_t segment_base = 0;
  for (std::uint32_t address = 0; address < size; address += kBytesPerRecord) {
    const std::uint32_t end = std::min(address + kBytesPerRecord, size);
    if (std::all_of(image + address, image + end, [](std::uint8_t b) { return b == kErasedByte; })) {
      continue;
    }
    if (address - segment_base >= kSegmentSpan) {
      segment_base = address - address % kSegmentSpan;
      const std::uint16_t segment = static_cast<std::uint16_t>(segment_base >> 4);
      AppendRecord(text, 0, kSegmentRecord,
                   {static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment & 0xFF)});
    }
    AppendRecord(text, static_cast<std::uint16_t>(address - segment_base), kDataRecord,
                 std::vector<std::uint8_t>(image + address, image + end));
  }
  text += ":00000001FF\r\n";
  return text;
}
