#include "hover_hint.h"

#include <chrono>

#include "driven_windows.h"

namespace {

// The text of a tooltip shown now, empty when none is: WM_GETTEXT on a
// tooltip window gives the tip it shows.
std::wstring ShownTooltipText() {
  std::wstring shown;
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        if (WindowClass(window) == L"tooltips_class32" && IsWindowVisible(window)) {
          *reinterpret_cast<std::wstring*>(context) = WindowText(window);
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&shown));
  return shown;
}

}  // namespace

void MoveMouseAway() {
  SetCursorPos(0, 0);
  if (!WaitUntil([] { return ShownTooltipText().empty(); })) {
    throw DriverFailure{"a tooltip stayed shown with the mouse away"};
  }
}

std::wstring HintShownOver(HWND control) {
  // Away first, so that no earlier tip stays.
  MoveMouseAway();
  RECT rect;
  GetWindowRect(control, &rect);
  const int x = (rect.left + rect.right) / 2;
  const int y = (rect.top + rect.bottom) / 2;
  SetCursorPos(x, y);
  // A tip shows once the mouse has rested; should the first move have
  // come before the control followed it, a second, small one follows.
  const auto moved = std::chrono::steady_clock::now();
  bool nudged = false;
  std::wstring text;
  if (!WaitUntil([&] {
        text = ShownTooltipText();
        if (text.empty() && !nudged && std::chrono::steady_clock::now() - moved > std::chrono::seconds(3)) {
          SetCursorPos(x + 1, y);
          nudged = true;
        }
        return !text.empty();
      })) {
    throw DriverFailure{"no tooltip showed over the control"};
  }
  return text;
}
