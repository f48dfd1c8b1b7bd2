#include "device/memory_images.h"

#include <algorithm>
#include <cstring>
#include <new>

std::uint8_t* FlashImage = nullptr;
std::uint8_t* EepromImage = nullptr;
std::uint8_t* SignatureBytes = nullptr;

namespace {

constexpr std::size_t kSignatureBufferSize = 4;

bool signature_read = false;

}  // namespace

bool AllocImages() {
  FreeImages();
  FlashImage = new (std::nothrow) std::uint8_t[FlashSize];
  EepromImage = new (std::nothrow) std::uint8_t[EepromSize];
  SignatureBytes = new (std::nothrow) std::uint8_t[kSignatureBufferSize]();
  if (FlashImage == nullptr || EepromImage == nullptr || SignatureBytes == nullptr) {
    FreeImages();
    return false;
  }
  return true;
}

void FreeImages() {
  delete[] FlashImage;
  delete[] EepromImage;
  delete[] SignatureBytes;
  FlashImage = nullptr;
  EepromImage = nullptr;
  SignatureBytes = nullptr;
  signature_read = false;
}

bool SignatureRead() { return signature_read; }

void NoteSignatureRead() { signature_read = true; }

void ClearFlashImage() {
  if (FlashImage != nullptr) {
    std::memset(FlashImage, kErasedByte, FlashSize);
  }
}

void ClearEepromImage() {
  if (EepromImage != nullptr) {
    std::memset(EepromImage, kErasedByte, EepromSize);
  }
}

void ClearImages() {
  ClearFlashImage();
  ClearEepromImage();
}

bool PageIsBlank(const std::uint8_t* page) {
  return std::all_of(page, page + kPageSize, [](std::uint8_t byte) { return byte == kErasedByte; });
}
