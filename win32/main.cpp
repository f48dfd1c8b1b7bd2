// A stand-in entry function, to try the windows until the real one comes:
// the cable's options alone, no report, no configuration file.
#include <windows.h>

#include <shellapi.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "cables/cable_command_line.h"
#include "device/exception.h"
#include "platform/win32_file.h"
#include "win32/forms.h"
#include "win32/message_pump.h"
#include "window_model/window_session.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int index = count - 1; index > 0; --index) {
    arguments.push_back(Utf8Text(wide[index]));
  }
  LocalFree(wide);
  CableOptions options;
  CLI::App app("kavro-upgrade");
  AddCableOptions(app, options);
  try {
    app.parse(arguments);
  } catch (const CLI::ParseError& error) {
    MessageBoxW(nullptr, WideText(error.what()).c_str(), L"kavro-upgrade", MB_OK | MB_ICONERROR);
    return 2;
  }
  WindowSession session(options, "");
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
