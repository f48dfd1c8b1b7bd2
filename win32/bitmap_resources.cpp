#include "win32/bitmap_resources.h"

BitmapResources::~BitmapResources() {
  for (const auto& [id, bitmap] : bitmaps_) {
    DeleteObject(bitmap);
  }
}

HBITMAP BitmapResources::Get(int id) {
  if (id == 0) {
    return nullptr;
  }
  if (const auto found = bitmaps_.find(id); found != bitmaps_.end()) {
    return found->second;
  }
  auto* bitmap = static_cast<HBITMAP>(
      LoadImageW(instance_, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap != nullptr) {
    bitmaps_.emplace(id, bitmap);
  }
  return bitmap;
}
