#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 of `size` bytes, from the system's crypto library: OpenSSL's
// EVP interface on Linux, CNG on Windows. Nothing when the library fails.
std::optional<Sha256Digest> Sha256(const std::uint8_t* data, std::size_t size);
