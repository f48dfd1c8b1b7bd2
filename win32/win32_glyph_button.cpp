#include "win32/win32_glyph_button.h"

#include "win32/control_ids.h"
#include "win32/dpi_scale.h"
#include "win32/glyph_strip.h"
#include "win32/window_class.h"

namespace {

class GlyphButton {
 public:
  explicit GlyphButton(HBITMAP glyph) : glyph_(glyph) {}

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void Paint(HWND window) const;
  void SetPressed(HWND window, bool pressed);
  static void Click(HWND window);

  HBITMAP glyph_;
  LRESULT lamp_ = 0;
  bool pressed_ = false;
  bool tracking_ = false;
};

void GlyphButton::Paint(HWND window) const {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  RECT edge = area;
  DrawEdge(dc, &edge, pressed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const SIZE image = GlyphImageSize(glyph_);
  if (image.cx > 0) {
    const unsigned dpi = WindowDpi(window);
    const int width = Scaled(image.cx, dpi);
    const int height = Scaled(image.cy, dpi);
    const int shift = pressed_ ? 1 : 0;
    const int left = (area.right - width) / 2 + shift;
    const int top = (area.bottom - height) / 2 + shift;
    DrawGlyph(dc, glyph_, IsWindowEnabled(window) ? 0 : 1, RECT{left, top, left + width, top + height});
  }
  EndPaint(window, &paint);
}

void GlyphButton::SetPressed(HWND window, bool pressed) {
  if (pressed != pressed_) {
    pressed_ = pressed;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
  }
}

void GlyphButton::Click(HWND window) {
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

LRESULT GlyphButton::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(window);
      tracking_ = true;
      SetPressed(window, true);
      return 0;
    case WM_MOUSEMOVE:
      if (tracking_) {
        RECT area;
        GetClientRect(window, &area);
        SetPressed(window, PtInRect(&area, POINT{static_cast<short>(LOWORD(lparam)),
                                                 static_cast<short>(HIWORD(lparam))}) != FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      const bool clicked = tracking_ && pressed_;
      tracking_ = false;
      ReleaseCapture();
      SetPressed(window, false);
      if (clicked) {
        Click(window);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      tracking_ = false;
      SetPressed(window, false);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(window)) {
        Click(window);
      }
      return 0;
    case kSetGlyphMessage:
      glyph_ = reinterpret_cast<HBITMAP>(wparam);
      lamp_ = lparam;
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case kGetGlyphMessage:
      return reinterpret_cast<LRESULT>(glyph_);
    case KAVRO_WM_GETLAMP:
      return lamp_;
    case WM_NCDESTROY:
      delete this;
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void RegisterGlyphButtonClass(HINSTANCE instance) {
  WindowClass<GlyphButton>::Register(instance, kGlyphButtonClass, nullptr);
}

HWND CreateGlyphButton(HWND parent, int id, HBITMAP glyph, bool shown, HINSTANCE instance) {
  return WindowClass<GlyphButton>::CreateChild(new GlyphButton(glyph), kGlyphButtonClass, shown ? WS_VISIBLE : 0,
                                              parent, id, instance);
}
