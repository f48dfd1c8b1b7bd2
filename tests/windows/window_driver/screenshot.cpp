#include "screenshot.h"

#include <algorithm>

#include "driven_windows.h"

RgbPicture ScreenshotOf(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  rect.left = std::max(rect.left, 0L);
  rect.top = std::max(rect.top, 0L);
  rect.right = std::min<LONG>(rect.right, GetSystemMetrics(SM_CXSCREEN));
  rect.bottom = std::min<LONG>(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
  RgbPicture picture{rect.right - rect.left, rect.bottom - rect.top, {}};
  if (picture.width <= 0 || picture.height <= 0) {
    throw DriverFailure{"the window is not on the screen"};
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const bool copied = BitBlt(memory, 0, 0, picture.width, picture.height, screen, rect.left,
                             rect.top, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  if (copied) {
    const auto* bgrx = static_cast<const unsigned char*>(bits);
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    picture.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
      picture.rgb[3 * i] = bgrx[4 * i + 2];
      picture.rgb[3 * i + 1] = bgrx[4 * i + 1];
      picture.rgb[3 * i + 2] = bgrx[4 * i];
    }
  }
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!copied) {
    throw DriverFailure{"the screen could not be copied"};
  }
  return picture;
}
