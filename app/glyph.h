#pragma once

#include <QImage>

// The picture of a glyph button: a bitmap that holds ImageCount() square
// images side by side, the first the normal look and the second, if there
// is one, the disabled look. A bitmap whose width is not a whole multiple
// of its height is one image. Copying a Glyph copies the bitmap.
class Glyph {
 public:
  Glyph() = default;
  explicit Glyph(QImage bitmap);

  const QImage& Bitmap() const { return bitmap_; }
  bool IsNull() const { return bitmap_.isNull(); }
  int ImageCount() const;

  // Image `index` (0 <= index < ImageCount()), the colour of the bitmap's
  // bottom-left pixel cut out.
  QImage Image(int index) const;

  bool operator==(const Glyph&) const = default;

 private:
  QImage bitmap_;
};
