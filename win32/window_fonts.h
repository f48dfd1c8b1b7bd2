#pragma once

#include <windows.h>

#include <map>
#include <tuple>

#include "win32/window_layout.h"

// The face the windows were laid out in, "MS Sans Serif", or where the
// system lacks it the first it has of faces of the same shape, so that
// the texts stay where they belong.
const wchar_t* WindowFace();

// One window's fonts in that face, made for its DPI as they are asked for
// and deleted with it.
class WindowFonts {
 public:
  WindowFonts() = default;
  WindowFonts(const WindowFonts&) = delete;
  WindowFonts& operator=(const WindowFonts&) = delete;
  ~WindowFonts();

  // Drops the fonts of another DPI.
  void SetDpi(unsigned dpi);
  HFONT Font(const LabelLook& look);

 private:
  void DeleteAll();

  unsigned dpi_ = 96;
  std::map<std::tuple<int, bool>, HFONT> fonts_;
};
