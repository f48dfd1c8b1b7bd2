#include "app/transparent_colour.h"

QImage WithBottomLeftColourTransparent(const QImage& picture) {
  if (picture.isNull()) {
    return picture;
  }
  QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent_colour = image.pixel(0, image.height() - 1);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (line[x] == transparent_colour) {
        line[x] = qRgba(0, 0, 0, 0);
      }
    }
  }
  return image;
}
