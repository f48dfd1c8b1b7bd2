#pragma once

#include <windows.h>

// The pictures Image4 and Image1. Stretched: the bitmap fills the control
// in both directions, proportions not kept (StretchBlt, HALFTONE);
// otherwise it stands at the top left at its own size (scaled for the
// DPI), the colour of its bottom-left pixel left transparent. A click, or
// BM_CLICK, sends the parent WM_COMMAND with STN_CLICKED and the picture's
// identity. It never takes the keyboard focus; it does not own the bitmap.
inline constexpr const wchar_t* kPictureClass = L"KavroPicture";

enum class PictureFit { TransparentAtOwnSize, Stretched };

void RegisterPictureClass(HINSTANCE instance);
HWND CreatePicture(HWND parent, int id, HBITMAP bitmap, PictureFit fit, HINSTANCE instance);
