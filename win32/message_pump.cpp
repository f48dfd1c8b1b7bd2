#include "win32/message_pump.h"

#include <windows.h>

namespace {

bool quit_requested = false;
std::exception_ptr kept_exception;

bool IsPushButton(HWND window) {
  wchar_t name[16];
  if (GetClassNameW(window, name, 16) == 0 || lstrcmpiW(name, L"Button") != 0) {
    return false;
  }
  const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

void Dispatch(const MSG& message) {
  // Enter presses the push button that has the focus, as Space does.
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && IsPushButton(message.hwnd)) {
    SendMessageW(message.hwnd, BM_CLICK, 0, 0);
  } else {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (kept_exception) {
    std::rethrow_exception(std::exchange(kept_exception, nullptr));
  }
}

}  // namespace

void RequestQuit() { quit_requested = true; }

void KeepException(std::exception_ptr exception) {
  if (!kept_exception) {
    kept_exception = std::move(exception);
  }
}

void ProcessPendingMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      RequestQuit();
      continue;
    }
    Dispatch(message);
  }
}

void RunMessagesUntilQuit() {
  MSG message;
  while (!quit_requested && GetMessageW(&message, nullptr, 0, 0) > 0) {
    Dispatch(message);
  }
  // The request ended this loop; another would start anew.
  quit_requested = false;
}
