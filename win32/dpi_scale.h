#pragma once

#include <windows.h>

// The windows are laid out in pixels at 96 dots per inch; on another DPI
// each length is scaled by dpi / 96, rounded to the nearest pixel.
inline constexpr unsigned kDesignDpi = 96;

int Scaled(int length, unsigned dpi);
RECT Scaled(const RECT& rect, unsigned dpi);

// The font height for CreateFontW of a face of `points` points: negative,
// so that it is the character height without the internal leading.
int FontHeight(int points, unsigned dpi);

// The DPI a window is drawn at: its monitor's on Windows 10 and later
// (GetDpiForWindow, looked up at run time so that older systems start),
// the system's otherwise. `window` may be null: the system's DPI.
unsigned WindowDpi(HWND window);
