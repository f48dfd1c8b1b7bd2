#pragma once

#include <windows.h>

#include "win32/bitmap_resources.h"
#include "win32/window_fonts.h"
#include "win32/window_layout.h"

// A top-level window built from its layout: its controls, their fonts and
// colours, their hints (a tooltip that shows whether or not the window is
// the active one), all laid out for the window's DPI and again when it
// changes. Made hidden; the derived window adds its own behaviour.
class Form {
 public:
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  HWND Handle() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }

  // Shows the window where it is; showing one that is shown changes nothing.
  void Show(int show_command = SW_SHOWNORMAL);
  void Hide();
  // Puts the window in the middle of the work area of its monitor.
  void CentreOnScreen();

  // The window's procedure, for WindowClass.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // The window class every form is registered under its layout's name.
  static void RegisterClassOf(const WindowLayout& layout, HINSTANCE instance, HICON icon);

 protected:
  explicit Form(const WindowLayout& layout) : layout_(layout) {}

  // Creates the window and its controls, hidden, with `menu` (may be null)
  // and `caption`.
  void Build(HINSTANCE instance, BitmapResources& bitmaps, HMENU menu, const wchar_t* caption);

  // The derived window's messages: true with `result` set for one it
  // handled; whatever it leaves goes to the form's. Not called once the
  // derived window is destroyed.
  virtual bool OnMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

 private:
  void CreateControls(HINSTANCE instance, BitmapResources& bitmaps);
  void AddHints(HINSTANCE instance);
  // Places the controls and gives them their fonts for `dpi`.
  void LayOut(unsigned dpi);
  RECT PlaceOf(const ControlLayout& control, HWND handle, unsigned dpi);
  LRESULT LabelColours(HDC dc, HWND label);
  void FocusFirstControl() const;

  const WindowLayout& layout_;
  HWND window_ = nullptr;
  HWND hints_ = nullptr;
  WindowFonts fonts_;
};
