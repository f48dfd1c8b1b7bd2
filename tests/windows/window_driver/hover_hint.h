#pragma once

#include <windows.h>

#include <string>

// Rests the mouse on the control, as a user does, and returns the text of
// the tooltip that then shows.
std::wstring HintShownOver(HWND control);

// Moves the mouse into the desktop's corner, away from every window, and
// waits until no tooltip shows.
void MoveMouseAway();
