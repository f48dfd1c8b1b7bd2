#pragma once

#include <windows.h>

#include <functional>

class WindowModel;

// Registers the window classes and creates the three windows in their
// order: glavna (whose creation runs the model's Create: the target
// released, the images prepared), Form1 and shemav, the last two hidden.
// Throws the model's Exception as Create does.
void CreateForms(HINSTANCE instance);

// The main window's model, once CreateForms has made it.
WindowModel& MainModel();

// Shows the main window, centred on the screen.
void ShowMainWindow(int show_command);

// Where the main window hands the cable back when Windows ends the session
// under it (WM_ENDSESSION): `give_back` saves the state, closes the trace,
// releases the target, and must run before the process may be ended.
void SetSessionEnding(std::function<void()> give_back);

// Dispatches messages until the main window's model has quit; an Exception
// that a handler lets out is shown in an error box and the loop goes on.
void RunMessageLoop();

// Destroys them, the main window last.
void DestroyForms();
