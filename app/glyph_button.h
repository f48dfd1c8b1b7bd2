#pragma once

#include <QPixmap>
#include <QToolButton>

#include "app/glyph.h"

// A flat speed button that shows its Glyph: the first image normally, the
// second when the button is disabled. It never takes the keyboard focus.
class GlyphButton : public QToolButton {
  Q_OBJECT
  // Lets a window layout name the glyph's bitmap.
  Q_PROPERTY(QPixmap glyphBitmap READ GlyphBitmap WRITE SetGlyphBitmap)

 public:
  explicit GlyphButton(QWidget* parent = nullptr);

  const ::Glyph& Glyph() const { return glyph_; }
  void SetGlyph(const ::Glyph& glyph);

  QPixmap GlyphBitmap() const;
  void SetGlyphBitmap(const QPixmap& bitmap);

 private:
  ::Glyph glyph_;
};
