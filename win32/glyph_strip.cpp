#include "win32/glyph_strip.h"

int GlyphImageCount(int width, int height) {
  if (width <= 0 || height <= 0) {
    return 0;
  }
  if (width < height || width % height != 0) {
    return 1;
  }
  return width / height;
}

namespace {

BITMAP BitmapOf(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) {
    return BITMAP{};
  }
  return info;
}

}  // namespace

SIZE GlyphImageSize(HBITMAP strip) {
  const BITMAP info = BitmapOf(strip);
  const int count = GlyphImageCount(info.bmWidth, info.bmHeight);
  if (count == 0) {
    return SIZE{0, 0};
  }
  return SIZE{info.bmWidth / count, info.bmHeight};
}

void DrawGlyph(HDC dc, HBITMAP strip, int index, const RECT& target) {
  const BITMAP info = BitmapOf(strip);
  const int count = GlyphImageCount(info.bmWidth, info.bmHeight);
  if (count == 0) {
    return;
  }
  if (index < 0 || index >= count) {
    index = 0;
  }
  const int side = info.bmWidth / count;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, strip);
  const COLORREF transparent = GetPixel(source, 0, info.bmHeight - 1);
  TransparentBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, source,
                 index * side, 0, side, info.bmHeight, transparent);
  SelectObject(source, old);
  DeleteDC(source);
}
