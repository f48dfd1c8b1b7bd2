#pragma once

#include <cstdint>

inline constexpr std::uint32_t kPageSize = 256;
inline constexpr int kPageCount = 512;

// A page is blank when all its bytes read as erased flash, 0xFF.
bool PageIsBlank(const std::uint8_t* page);
