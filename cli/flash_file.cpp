#include "cli/flash_file.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "device/intel_hex_writer.h"
#include "device/memory_images.h"
#include "platform/replacing_file.h"

namespace {

struct Extension {
  const char* ending;
  FlashFormat format;
};

constexpr std::array kExtensions{
    Extension{".hex", FlashFormat::IntelHex},
    Extension{".ihex", FlashFormat::IntelHex},
    Extension{".ufw", FlashFormat::IntelHex},
    Extension{".bin", FlashFormat::RawBytes},
};

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

std::optional<FlashFormat> FormatNamed(const std::string& word) {
  if (word == "ihex") {
    return FlashFormat::IntelHex;
  }
  if (word == "bin") {
    return FlashFormat::RawBytes;
  }
  return std::nullopt;
}

std::optional<FlashFormat> FormatOfName(const std::string& path) {
  const auto named = std::find_if(kExtensions.begin(), kExtensions.end(), [&path](const Extension& extension) {
    return EndsWithIgnoringCase(path, extension.ending);
  });
  return named == kExtensions.end() ? std::nullopt : std::optional(named->format);
}

std::optional<Error> WriteFlashFile(const std::string& path, FlashFormat format) {
  if (format == FlashFormat::RawBytes) {
    return WriteReplacingFile(path, FlashImage, FlashSize, Error::Kind::WriteImage);
  }
  const std::string text = IntelHexText(FlashImage, FlashSize);
  return WriteReplacingFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                            Error::Kind::WriteImage);
}

void WriteFlash(std::ostream& out, FlashFormat format) {
  if (format == FlashFormat::RawBytes) {
    out.write(reinterpret_cast<const char*>(FlashImage), FlashSize);
  } else {
    out << IntelHexText(FlashImage, FlashSize);
  }
  out.flush();
}

const char* FlashFormatName(FlashFormat format) {
  return format == FlashFormat::IntelHex ? "Intel HEX" : "raw bytes";
}
