#pragma once

#include <string>

// What the Windows sides of the platform layer share: the program speaks
// UTF-8 and errno, Windows UTF-16 and its own error codes.

// UTF-8 to UTF-16 and back; bytes that are not UTF-8 become U+FFFD.
std::wstring WideText(const std::string& text);
std::string Utf8Text(const std::wstring& text);

// The errno that says the same as a Windows error code (GetLastError).
int ErrnoOf(unsigned long windows_error);

// Opens `path` with CreateFileW, sharing reading, writing and deleting with
// others, as a C run-time descriptor that reads and writes bytes unchanged:
// -1, with errno set, when it fails. `access` and `disposition` are
// CreateFileW's; a folder is refused with EISDIR.
int OpenDescriptor(const std::string& path, unsigned long access, unsigned long disposition);
