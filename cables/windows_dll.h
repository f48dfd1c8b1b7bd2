#pragma once

#include <windows.h>

#include <string>

#include "platform/error.h"

// A driver's DLL that a cable loads at run time, from beside the program or
// from the PATH: nothing of it is linked, so the program starts on a
// machine without it.

// The export `name` of `dll` as the function type the DLL documents.
template <typename Function>
Function DllExport(HMODULE dll, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name)));
}

// Why LoadLibrary failed for `dll_name` (GetLastError's `windows_error`),
// as a cable Error on the DLL.
Error DllNotLoaded(const std::string& dll_name, DWORD windows_error);
