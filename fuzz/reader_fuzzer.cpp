// Feeds arbitrary text to the upgrade-file reader, whole and in pieces. It
// must never crash, never throw anything but the system's Exception, never
// store outside FlashImage (the image sits between guard areas that must
// stay untouched; AddressSanitizer watches beyond them), and read the text
// in pieces exactly as it reads it whole.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "device/exception.h"
#include "device/memory_images.h"
#include "device/upgrade_file_reader.h"

namespace {

constexpr std::size_t kGuardBytes = 0x10000;
constexpr std::uint8_t kGuard = 0xA5;
constexpr std::array<std::size_t, 5> kPieceLengths = {1, 7, 64, 517, 3};

// An image between two guard areas.
class GuardedImage {
 public:
  GuardedImage() : buffer_(kGuardBytes + FlashSize + kGuardBytes, kGuard) {}
  std::uint8_t* Image() { return buffer_.data() + kGuardBytes; }
  bool GuardsIntact() const {
    static const std::vector<std::uint8_t> guard(kGuardBytes, kGuard);
    return std::memcmp(buffer_.data(), guard.data(), kGuardBytes) == 0 &&
           std::memcmp(buffer_.data() + kGuardBytes + FlashSize, guard.data(), kGuardBytes) == 0;
  }

 private:
  std::vector<std::uint8_t> buffer_;
};

// Reads into `image` and returns the error text, empty when there was none.
template <typename Read>
std::string ReadInto(GuardedImage& image, Read read) {
  FlashImage = image.Image();
  ClearFlashImage();
  std::string error;
  try {
    read();
  } catch (const Exception& exception) {
    error = exception.Message();
    if (error.empty()) {
      std::abort();
    }
  }
  FlashImage = nullptr;
  if (!image.GuardsIntact()) {
    std::abort();
  }
  return error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static GuardedImage whole;
  static GuardedImage in_pieces;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string whole_error = ReadInto(whole, [&] { ReadUpgradeText(text); });
  const std::string pieces_error = ReadInto(in_pieces, [&] {
    UpgradeTextReader reader;
    std::size_t next = 0;
    for (std::size_t piece = 0; next < text.size(); ++piece) {
      const std::size_t length = kPieceLengths[piece % kPieceLengths.size()];
      reader.Feed(text.substr(next, length));
      next += length;
    }
    reader.Finish();
  });
  if (whole_error != pieces_error ||
      std::memcmp(whole.Image(), in_pieces.Image(), FlashSize) != 0) {
    std::abort();
  }
  return 0;
}
