#include "commands/image_digest.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

#include "device/memory_images.h"

std::optional<std::string> FlashImageSha256() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_Digest(FlashImage, FlashSize, digest.data(), &length, EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}
