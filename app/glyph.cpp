#include "app/glyph.h"

#include <utility>

#include "app/transparent_colour.h"

Glyph::Glyph(QImage bitmap) : bitmap_(std::move(bitmap)) {}

int Glyph::ImageCount() const {
  const int width = bitmap_.width();
  const int height = bitmap_.height();
  if (height == 0 || width < height || width % height != 0) {
    return bitmap_.isNull() ? 0 : 1;
  }
  return width / height;
}

QImage Glyph::Image(int index) const {
  const QImage transparent = WithBottomLeftColourTransparent(bitmap_);
  if (ImageCount() == 1) {
    return transparent;
  }
  const int side = bitmap_.height();
  return transparent.copy(index * side, 0, side, side);
}
