// The window's pictures as bitmap resources (window_pictures.rc): GDI reads
// neither PNG nor SVG. Each glyph and lamp strip makes its bottom-left
// pixel's colour transparent, as the Qt window does.
#pragma once

#define KAVRO_BITMAP_LOAD_GLYPH 101
#define KAVRO_BITMAP_PROGRAMM_GLYPH 102
#define KAVRO_BITMAP_DECORATIVE 103
#define KAVRO_BITMAP_LAMP_RED 104
#define KAVRO_BITMAP_LAMP_YELLOW 105
#define KAVRO_BITMAP_LAMP_GREEN 106
#define KAVRO_BITMAP_LAMP_DARK_RED 107
#define KAVRO_BITMAP_CONNECTION_SCHEME 108
