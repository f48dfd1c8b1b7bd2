#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driven_windows.h"

// The modal dialogs that the main window opens: its message boxes and the
// Open dialog, each a "#32770" window owned by the main window.

struct ShownMessageBox {
  HWND window;
  std::wstring caption;
  std::wstring text;
  std::vector<std::wstring> buttons;  // in their order, without the '&'
  std::wstring default_button;
};

// The message box the main window shows, waited for; with `owner` null,
// one that the program shows before or after its windows.
ShownMessageBox WaitForMessageBox(HWND owner = MainWindow());
// The message box shown now, if there is one.
bool MessageBoxShown();
// Presses the box's button of that text ("OK", "Yes", "No"), then waits
// until the box is gone.
void PressMessageBoxButton(const std::wstring& button, HWND owner = MainWindow());

// The file type the Open dialog shows, as its filter describes it.
std::wstring OpenDialogFileType();
// Waits for the Open dialog; with a path, names that file and presses
// Open, without one presses Cancel; then waits until the dialog is gone.
void AnswerOpenDialog(const std::wstring* path);
