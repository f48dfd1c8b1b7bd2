#include "app/glyph_button.h"

#include <QIcon>

GlyphButton::GlyphButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
}

void GlyphButton::SetGlyph(const ::Glyph& glyph) {
  glyph_ = glyph;
  QIcon icon;
  if (glyph_.ImageCount() > 0) {
    const QImage normal = glyph_.Image(0);
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    if (glyph_.ImageCount() > 1) {
      icon.addPixmap(QPixmap::fromImage(glyph_.Image(1)), QIcon::Disabled);
    }
    setIconSize(normal.size());
  }
  setIcon(icon);
}

QPixmap GlyphButton::GlyphBitmap() const { return QPixmap::fromImage(glyph_.Bitmap()); }

void GlyphButton::SetGlyphBitmap(const QPixmap& bitmap) { SetGlyph(::Glyph(bitmap.toImage())); }
