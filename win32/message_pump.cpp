#include "win32/message_pump.h"

#include <windows.h>

namespace {

bool quit_requested = false;
std::exception_ptr kept_exception;

void Dispatch(const MSG& message) {
  TranslateMessage(&message);
  DispatchMessageW(&message);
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
