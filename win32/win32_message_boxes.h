#pragma once

#include <windows.h>

#include <string>

#include "commands/command_outcome.h"
#include "device/exception.h"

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

// What the error box says of an Exception that a handler let out: its
// text and a full stop, after the line of the upgrade file it arose in
// where there is one; a conversion error keeps the system's own text.
std::string ExceptionBoxText(const Exception& error);
