#include "cli/flash_file.h"

#include <algorithm>
#include <cctype>

#include "device/intel_hex_writer.h"
#include "device/memory_images.h"
#include "platform/replacing_file.h"

namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

bool IsHexName(const std::string& path) {
  return EndsWithIgnoringCase(path, ".ufw") || EndsWithIgnoringCase(path, ".hex");
}

}  // namespace

std::optional<Error> WriteFlashFile(const std::string& path) {
  if (!IsHexName(path)) {
    return WriteReplacingFile(path, FlashImage, FlashSize, Error::Kind::WriteImage);
  }
  const std::string text = IntelHexText(FlashImage, FlashSize);
  return WriteReplacingFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                            Error::Kind::WriteImage);
}

const char* FlashFileFormat(const std::string& path) { return IsHexName(path) ? "Intel HEX" : "raw bytes"; }
