#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The windows and controls of kavro-upgrade.exe under their layout names:
// "glavna", "Form1", "shemav" for the windows, "glavna.SpeedButton1",
// "Form1.Button1", "shemav.Image1" for their controls; and the main menu's
// items, "Sch1", "Help1".

// Waits, polling, until `ready` holds or the bound has passed; whether it
// held. The bound is generous, for a busy machine: a wait that ends by it
// is a failure, never a result.
bool WaitUntil(const std::function<bool()>& ready);

// Thrown for what the driver could not do, with the sentence it prints.
struct DriverFailure {
  std::string what;
};

// The window or control NAME names, once its window exists (waited for);
// throws DriverFailure when the name is unknown or nothing appears.
HWND FindNamed(const std::string& name);
// The name of the control, "WINDOW.CONTROL", or nothing when it has none.
std::string NameOf(HWND control);
// The menu item's command identity.
int MenuItemId(const std::string& name);
// The main window, waited for.
HWND MainWindow();

std::wstring WindowClass(HWND window);
std::wstring WindowText(HWND window);
