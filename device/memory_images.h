#pragma once

#include <cstdint>

// In-memory copies of the target's memories, shared by every device
// function and command. Null until AllocImages, null again after FreeImages.

inline constexpr std::uint32_t FlashSize = 0x20000;
inline constexpr std::uint32_t EepromSize = 4096;
// What erased flash and EEPROM read, and what the images are cleared to.
inline constexpr std::uint8_t kErasedByte = 0xFF;

// The flash is programmed in pages of 128 program words, low byte first.
inline constexpr std::uint32_t kPageSize = 256;
inline constexpr std::uint32_t kWordsPerPage = kPageSize / 2;
inline constexpr int kPageCount = FlashSize / kPageSize;

extern std::uint8_t* FlashImage;
extern std::uint8_t* EepromImage;
extern std::uint8_t* SignatureBytes;

// Allocates the three buffers: the images' contents undefined, the
// signature all zero and not read. False when memory could not be had;
// nothing is then allocated.
[[nodiscard]] bool AllocImages();
void FreeImages();

// Whether SignatureBytes holds a signature read from the chip since the
// buffers were allocated (MatchSignature notes it): a command that ended
// before names none.
bool SignatureRead();
void NoteSignatureRead();

void ClearFlashImage();
void ClearEepromImage();
void ClearImages();

// A page is blank when all its bytes read as erased flash.
bool PageIsBlank(const std::uint8_t* page);
