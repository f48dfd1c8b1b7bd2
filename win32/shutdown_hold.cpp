#include "win32/shutdown_hold.h"

namespace {

int holds = 0;

template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

ShutdownHold::ShutdownHold(HWND window) : window_(window) {
  if (holds++ > 0) {
    return;
  }
  using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
  static const auto create = User32Function<Create>("ShutdownBlockReasonCreate");
  if (create != nullptr) {
    create(window_, L"Upgrading the device");
  }
}

ShutdownHold::~ShutdownHold() {
  if (--holds > 0) {
    return;
  }
  using Destroy = BOOL(WINAPI*)(HWND);
  static const auto destroy = User32Function<Destroy>("ShutdownBlockReasonDestroy");
  if (destroy != nullptr) {
    destroy(window_);
  }
}

bool ShutdownHold::Held() { return holds > 0; }
