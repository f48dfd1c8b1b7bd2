#pragma once

#include <windows.h>

#include <map>

// The window's bitmaps (resources/window_pictures.rc), each loaded once and
// deleted with this object, which outlives every window that draws them.
class BitmapResources {
 public:
  explicit BitmapResources(HINSTANCE instance) : instance_(instance) {}
  BitmapResources(const BitmapResources&) = delete;
  BitmapResources& operator=(const BitmapResources&) = delete;
  ~BitmapResources();

  // The bitmap of that resource number; null for 0 or a bitmap missing.
  HBITMAP Get(int id);

 private:
  HINSTANCE instance_;
  std::map<int, HBITMAP> bitmaps_;
};
