#include "platform/sha256.h"

#include <openssl/evp.h>

std::optional<Sha256Digest> Sha256(const std::uint8_t* data, std::size_t size) {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}
