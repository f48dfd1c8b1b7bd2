#include "win32/picture_control.h"

#include "win32/dpi_scale.h"
#include "win32/glyph_strip.h"
#include "win32/window_class.h"

namespace {

class Picture {
 public:
  Picture(HBITMAP bitmap, PictureFit fit) : bitmap_(bitmap), fit_(fit) {}

  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void Paint(HWND window) const;
  void PaintStretched(HDC dc, const RECT& area) const;
  static void Click(HWND window);

  HBITMAP bitmap_;
  PictureFit fit_;
  bool pressed_ = false;
};

void Picture::PaintStretched(HDC dc, const RECT& area) const {
  BITMAP info{};
  if (GetObjectW(bitmap_, sizeof info, &info) == 0) {
    return;
  }
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap_);
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, 0, 0, area.right, area.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void Picture::Paint(HWND window) const {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  if (fit_ == PictureFit::Stretched) {
    PaintStretched(dc, area);
  } else {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    const SIZE size = GlyphImageSize(bitmap_);
    const unsigned dpi = WindowDpi(window);
    DrawGlyph(dc, bitmap_, 0, RECT{0, 0, Scaled(size.cx, dpi), Scaled(size.cy, dpi)});
  }
  EndPaint(window, &paint);
}

void Picture::Click(HWND window) {
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), STN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

LRESULT Picture::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      SetCapture(window);
      pressed_ = true;
      return 0;
    case WM_LBUTTONUP: {
      const bool was_pressed = pressed_;
      pressed_ = false;
      ReleaseCapture();
      RECT area;
      GetClientRect(window, &area);
      const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      if (was_pressed && PtInRect(&area, at)) {
        Click(window);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return 0;
    case BM_CLICK:
      Click(window);
      return 0;
    case WM_NCDESTROY:
      delete this;
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void RegisterPictureClass(HINSTANCE instance) {
  WindowClass<Picture>::Register(instance, kPictureClass, nullptr);
}

HWND CreatePicture(HWND parent, int id, HBITMAP bitmap, PictureFit fit, HINSTANCE instance) {
  return WindowClass<Picture>::CreateChild(new Picture(bitmap, fit), kPictureClass, WS_VISIBLE, parent, id,
                                          instance);
}
