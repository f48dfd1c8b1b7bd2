#pragma once

#include <QImage>

// The picture with every pixel of its bottom-left pixel's colour made
// transparent: how glyphs and transparent pictures are drawn.
QImage WithBottomLeftColourTransparent(const QImage& picture);
