#include "win32/win32_scheme_window.h"

#include "win32/control_ids.h"
#include "win32/dpi_scale.h"

Tshemav* shemav = nullptr;

Tshemav::Tshemav(HINSTANCE instance, BitmapResources& bitmaps) : Form(SchemeWindowLayout()) {
  Build(instance, bitmaps, nullptr, SchemeWindowLayout().caption);
  const unsigned dpi = WindowDpi(Handle());
  SetWindowPos(Handle(), nullptr, Scaled(kSchemeWindowPosition.x, dpi), Scaled(kSchemeWindowPosition.y, dpi),
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Tshemav::Image1Click() { shemav->Hide(); }

bool Tshemav::OnMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == KAVRO_ID_SCHEME_IMAGE1 && HIWORD(wparam) == STN_CLICKED) {
        Image1Click();
        result = 0;
        return true;
      }
      return false;
    case WM_CLOSE:
      Hide();
      result = 0;
      return true;
    default:
      return false;
  }
}
