#include <windows.h>
#include <bcrypt.h>

#include <limits>

#include "platform/sha256.h"

namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

std::optional<Sha256Digest> Sha256(const std::uint8_t* data, std::size_t size) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return std::nullopt;
  }
  Sha256Digest digest{};
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool done = Succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // CNG takes at most 4 GiB a call; the flash image is far less.
  done = done && size <= std::numeric_limits<ULONG>::max() &&
         Succeeded(BCryptHashData(hash, const_cast<PUCHAR>(data), static_cast<ULONG>(size), 0)) &&
         Succeeded(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash != nullptr) {
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return done ? std::optional<Sha256Digest>(digest) : std::nullopt;
}
