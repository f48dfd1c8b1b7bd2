// A stand-in entry function, to try the windows until the real one comes:
// the default cable, no report, no command line.
#include <windows.h>

#include <iostream>

#include "device/exception.h"
#include "win32/forms.h"
#include "win32/message_pump.h"
#include "window_model/window_session.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  WindowSession session(CableOptions{}, "");
  try {
    CreateForms(instance);
    session.Attach(MainModel());
    ShowMainWindow(show_command);
    MainModel().ShowStartUpBox();
    RunMessageLoop();
  } catch (const Exception& error) {
    ShowException(error);
  }
  DestroyForms();
  session.End("kavro-upgrade", std::cerr);
  return 0;
}
