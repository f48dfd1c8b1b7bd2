#pragma once

#include <windows.h>

// Holds Windows' shutdown while a device command runs on `window`: the
// reason "Upgrading the device" is shown to the user who ends the session
// (ShutdownBlockReasonCreate, Vista and later; looked up at run time), and
// the window refuses WM_QUERYENDSESSION. Nested holds, of a command that a
// running one refused, keep the first.
class ShutdownHold {
 public:
  explicit ShutdownHold(HWND window);
  ShutdownHold(const ShutdownHold&) = delete;
  ShutdownHold& operator=(const ShutdownHold&) = delete;
  ~ShutdownHold();

  // Whether a hold is in place: a device command runs.
  static bool Held();

 private:
  HWND window_;
};
