#include "win32/dpi_scale.h"

namespace {

unsigned SystemDpi() {
  using GetDpiForSystemFunction = UINT(WINAPI*)();
  static const auto get_dpi_for_system = reinterpret_cast<GetDpiForSystemFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
  if (get_dpi_for_system != nullptr) {
    return get_dpi_for_system();
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : kDesignDpi;
}

}  // namespace

int Scaled(int length, unsigned dpi) {
  return MulDiv(length, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

RECT Scaled(const RECT& rect, unsigned dpi) {
  return RECT{Scaled(rect.left, dpi), Scaled(rect.top, dpi), Scaled(rect.right, dpi),
              Scaled(rect.bottom, dpi)};
}

int FontHeight(int points, unsigned dpi) { return -MulDiv(points, static_cast<int>(dpi), 72); }

unsigned WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window != nullptr && get_dpi_for_window != nullptr) {
    if (const UINT dpi = get_dpi_for_window(window); dpi != 0) {
      return dpi;
    }
  }
  return SystemDpi();
}
