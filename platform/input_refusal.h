#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "platform/error.h"

// What both systems' ReadInput say when they refuse an input, and the
// blocks they read it in.
inline constexpr std::size_t kInputBlockBytes = 0x10000;

inline Error InputRefused(const std::string& path, int error_number, std::string reason = {}) {
  return {Error::Kind::ReadUpgradeFile, path, error_number, std::move(reason)};
}

inline std::string InputTooLarge(std::size_t limit) {
  return "it holds more than " + std::to_string(limit >> 20) +
         " MiB, far more than any file for a 128 KiB flash";
}
