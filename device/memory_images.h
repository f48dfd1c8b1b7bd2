#pragma once

#include <cstdint>

// In-memory copies of the target's memories, shared by every device
// function and command. Null until AllocImages, null again after FreeImages.

inline constexpr std::uint32_t FlashSize = 0x20000;
inline constexpr std::uint32_t EepromSize = 4096;

extern std::uint8_t* FlashImage;
extern std::uint8_t* EepromImage;
extern std::uint8_t* SignatureBytes;

// Allocates the three buffers, contents undefined. False when memory could
// not be had; nothing is then allocated.
[[nodiscard]] bool AllocImages();
void FreeImages();

void ClearFlashImage();
void ClearEepromImage();
void ClearImages();
