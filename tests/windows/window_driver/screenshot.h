#pragma once

#include <windows.h>

#include "png_file.h"

// What the screen shows of the window, its frame included.
RgbPicture ScreenshotOf(HWND window);
