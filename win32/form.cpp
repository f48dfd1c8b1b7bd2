#include "win32/form.h"

#include <commctrl.h>

#include "win32/dpi_scale.h"
#include "win32/gauge_control.h"
#include "win32/picture_control.h"
#include "win32/win32_glyph_button.h"
#include "win32/window_class.h"

namespace {

HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

}  // namespace

// The tooltip goes with the window that owns it.
Form::~Form() {
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
}

void Form::RegisterClassOf(const WindowLayout& layout, HINSTANCE instance, HICON icon) {
  WindowClass<Form>::Register(instance, layout.class_name, GetSysColorBrush(COLOR_BTNFACE), icon);
}

void Form::Build(HINSTANCE instance, BitmapResources& bitmaps, HMENU menu, const wchar_t* caption) {
  window_ = CreateWindowExW(0, layout_.class_name, caption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance, this);
  if (window_ == nullptr) {
    return;
  }
  // Sized for the DPI of the monitor it was made on, which need not be the
  // system's.
  const unsigned dpi = WindowDpi(window_);
  SetWindowPos(window_, nullptr, 0, 0, Scaled(layout_.outer.cx, dpi), Scaled(layout_.outer.cy, dpi),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateControls(instance, bitmaps);
  AddHints(instance);
  LayOut(dpi);
}

void Form::CreateControls(HINSTANCE instance, BitmapResources& bitmaps) {
  for (const ControlLayout& control : layout_.controls) {
    const DWORD shown = control.shown ? WS_VISIBLE : 0;
    switch (control.kind) {
      case ControlKind::GlyphButton:
        CreateGlyphButton(window_, control.id, bitmaps.Get(control.picture), control.shown, instance);
        break;
      case ControlKind::Picture:
        CreatePicture(window_, control.id, bitmaps.Get(control.picture), PictureFit::TransparentAtOwnSize,
                      instance);
        break;
      case ControlKind::StretchedPicture:
        CreatePicture(window_, control.id, bitmaps.Get(control.picture), PictureFit::Stretched, instance);
        break;
      case ControlKind::Gauge:
        CreateGauge(window_, control.id, instance);
        break;
      case ControlKind::Label:
        // A label with a hint takes the mouse, so that its tooltip sees it.
        CreateWindowExW(0, L"STATIC", control.text,
                        WS_CHILD | shown | SS_LEFT | SS_NOPREFIX | (*control.hint != 0 ? SS_NOTIFY : 0), 0, 0,
                        0, 0, window_, IdOf(control.id), instance, nullptr);
        break;
      case ControlKind::PushButton:
        CreateWindowExW(0, L"BUTTON", control.text,
                        WS_CHILD | shown | BS_PUSHBUTTON | (control.takes_focus ? WS_TABSTOP : 0), 0, 0, 0, 0,
                        window_, IdOf(control.id), instance, nullptr);
        break;
    }
  }
}

void Form::AddHints(HINSTANCE instance) {
  hints_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                      WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_NOANIMATE | TTS_NOFADE, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);
  if (hints_ == nullptr) {
    return;
  }
  for (const ControlLayout& control : layout_.controls) {
    if (*control.hint == 0) {
      continue;
    }
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(Control(control.id));
    tool.hinst = instance;
    tool.lpszText = const_cast<wchar_t*>(control.hint);
    SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

RECT Form::PlaceOf(const ControlLayout& control, HWND handle, unsigned dpi) {
  if (control.kind == ControlKind::StretchedPicture) {
    RECT client;
    GetClientRect(window_, &client);
    return client;
  }
  RECT place = Scaled(control.place, dpi);
  if (control.kind == ControlKind::Label) {
    // A label sizes itself to its text, so a substitute face never cuts
    // one off.
    HDC dc = GetDC(handle);
    HGDIOBJ old = SelectObject(dc, fonts_.Font(control.look));
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, control.text, -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(handle, dc);
    place.right = place.left + text.right;
    place.bottom = place.top + text.bottom;
  }
  return place;
}

void Form::LayOut(unsigned dpi) {
  fonts_.SetDpi(dpi);
  for (const ControlLayout& control : layout_.controls) {
    HWND handle = Control(control.id);
    if (handle == nullptr) {
      continue;
    }
    if (control.kind == ControlKind::Label || control.kind == ControlKind::PushButton) {
      SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Font(control.look)), FALSE);
    }
    const RECT place = PlaceOf(control, handle, dpi);
    SetWindowPos(handle, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (hints_ != nullptr) {
    SendMessageW(hints_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Font(LabelLook{})), FALSE);
  }
  InvalidateRect(window_, nullptr, TRUE);
}

void Form::Show(int show_command) {
  if (!IsWindowVisible(window_)) {
    ShowWindow(window_, show_command);
  }
  UpdateWindow(window_);
}

void Form::Hide() { ShowWindow(window_, SW_HIDE); }

void Form::CentreOnScreen() {
  RECT outer;
  GetWindowRect(window_, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Form::LabelColours(HDC dc, HWND label) {
  const ControlLayout* control = FindControl(layout_, GetDlgCtrlID(label));
  const COLORREF colour = control != nullptr && control->look.colour != CLR_INVALID
                              ? control->look.colour
                              : GetSysColor(COLOR_WINDOWTEXT);
  SetTextColor(dc, colour);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void Form::FocusFirstControl() const {
  for (const ControlLayout& control : layout_.controls) {
    if (control.takes_focus) {
      SetFocus(Control(control.id));
      return;
    }
  }
}

LRESULT Form::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window_ == nullptr) {
    window_ = window;
  }
  LRESULT result = 0;
  if (OnMessage(message, wparam, lparam, result)) {
    return result;
  }
  switch (message) {
    case WM_CTLCOLORSTATIC:
      return LabelColours(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_SETFOCUS:
      FocusFirstControl();
      return 0;
    case WM_SIZE:
      for (const ControlLayout& control : layout_.controls) {
        if (control.kind == ControlKind::StretchedPicture) {
          MoveWindow(Control(control.id), 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        }
      }
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      // The new DPI comes with the message, also where Windows has no
      // GetDpiForWindow to ask.
      LayOut(LOWORD(wparam));
      return 0;
    }
    case WM_NCDESTROY:
      window_ = nullptr;
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}
