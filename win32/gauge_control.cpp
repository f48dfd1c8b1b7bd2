#include "win32/gauge_control.h"

#include <optional>

#include "win32/gauge_messages.h"
#include "win32/window_class.h"

namespace {

const COLORREF kBarColour = RGB(0, 0, 128);

class Gauge {
 public:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void Paint(HWND window);
  static void RepaintNow(HWND window);

  GaugeState state_;
};

void Gauge::RepaintNow(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

void Gauge::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT inner = area;
  InflateRect(&inner, -1, -1);
  if (inner.right > inner.left && inner.bottom > inner.top) {
    FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT bar = inner;
    bar.right = inner.left + state_.FilledWidth(inner.right - inner.left);
    HBRUSH brush = CreateSolidBrush(kBarColour);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
  }
  EndPaint(window, &paint);
}

LRESULT Gauge::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  bool repaint = false;
  if (const std::optional<LRESULT> answer = AnswerProgressMessage(state_, message, wparam, lparam, repaint)) {
    if (repaint) {
      RepaintNow(window);
    }
    return *answer;
  }
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      delete this;
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void RegisterGaugeClass(HINSTANCE instance) { WindowClass<Gauge>::Register(instance, kGaugeClass, nullptr); }

HWND CreateGauge(HWND parent, int id, HINSTANCE instance) {
  return WindowClass<Gauge>::CreateChild(new Gauge, kGaugeClass, WS_VISIBLE, parent, id, instance);
}
