#pragma once

#include <windows.h>

#include <string>

#include "commands/command_outcome.h"
#include "device/exception.h"
#include "window_model/exception_box_text.h"

// The program's boxes, owned by `owner` (the main window; null before it
// exists) and captioned with the program's name, as its other windows'
// boxes are. A box returns once the user has closed it.

// The name of the program file without its folder and extension.
std::wstring ApplicationTitle();

// The message box, or the error box with its icon; one OK button.
// BoxKind::None shows nothing.
void ShowMessageBox(HWND owner, BoxKind kind, const std::string& text);

// Yes and No, No the default: true once the user has chosen Yes.
bool AskYesOrNo(HWND owner, const std::string& text);

