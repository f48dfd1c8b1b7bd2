#pragma once

#include <windows.h>

#include <span>

// The three windows as they were designed, at 96 dots per inch: outer
// sizes with the frame, and each control's place in client coordinates
// (below the menu bar), its text, hint and look. The windows are built
// from these tables and laid out anew from them on each change of DPI.

// A Picture stands at its own size, transparent; a StretchedPicture fills
// the client area.
enum class ControlKind { GlyphButton, Picture, StretchedPicture, Gauge, Label, PushButton };

// A label's own font, in the window's face: its colour (CLR_INVALID: the
// system's window-text colour), size and weight.
struct LabelLook {
  COLORREF colour = CLR_INVALID;
  int points = 8;
  bool bold = false;
};

struct ControlLayout {
  int id;
  ControlKind kind;
  RECT place;           // left, top, right, bottom
  const wchar_t* text;  // a label's or push button's caption; empty for none
  const wchar_t* hint;  // empty for none
  bool shown;
  bool takes_focus;  // in the tab order
  int picture;       // the bitmap resource; 0 for none
  LabelLook look;
};

struct WindowLayout {
  const wchar_t* class_name;
  const wchar_t* caption;
  SIZE outer;
  std::span<const ControlLayout> controls;
};

const WindowLayout& MainWindowLayout();
const WindowLayout& AboutWindowLayout();
const WindowLayout& SchemeWindowLayout();

// The control of that identity in `layout`, or null.
const ControlLayout* FindControl(const WindowLayout& layout, int id);

// The scheme window keeps its designed place on the screen.
inline constexpr POINT kSchemeWindowPosition{155, 190};
