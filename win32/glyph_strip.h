#pragma once

#include <windows.h>

// A glyph bitmap whose width is a whole multiple of its height holds that
// many square images side by side (with two, the normal and the disabled
// look); any other shape is one image. 0 for no bitmap.
int GlyphImageCount(int width, int height);

// Draws image `index` of the glyph `strip` into `target`, stretched to it,
// with the colour of the strip's bottom-left pixel left transparent
// (TransparentBlt). An index past the last image draws the first.
void DrawGlyph(HDC dc, HBITMAP strip, int index, const RECT& target);

// The size of one image of the strip; 0 × 0 for no bitmap.
SIZE GlyphImageSize(HBITMAP strip);
