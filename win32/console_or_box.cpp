#include "win32/console_or_box.h"

#include <windows.h>

#include "platform/win32_file.h"
#include "win32/win32_message_boxes.h"

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// A console takes the text as characters, whatever its code page.
bool WriteToConsole(HANDLE console, const std::string& text) {
  const std::wstring wide = WideText(text);
  DWORD written = 0;
  return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0 &&
         written == wide.size();
}

// A file or a pipe takes UTF-8 with Windows' line ends, as kavro-cli.exe
// writes its text.
bool WriteToFile(HANDLE file, const std::string& text) {
  std::string bytes;
  for (const char c : text) {
    if (c == '\n') {
      bytes += '\r';
    }
    bytes += c;
  }
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
         written == bytes.size();
}

bool WriteToStream(HANDLE stream, const std::string& text) {
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE || GetFileType(stream) == FILE_TYPE_UNKNOWN) {
    return false;
  }
  return IsConsole(stream) ? WriteToConsole(stream, text) : WriteToFile(stream, text);
}

// The console of the program that started this one (a command prompt),
// which a window program is not given but may join for a moment.
bool WriteToParentConsole(const std::string& text) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
    return false;
  }
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  // The prompt is already there: the text starts on a line of its own.
  const bool written = console != INVALID_HANDLE_VALUE && WriteToConsole(console, "\n" + text);
  if (console != INVALID_HANDLE_VALUE) {
    CloseHandle(console);
  }
  FreeConsole();
  return written;
}

}  // namespace

void SayOnConsoleOrInBox(BoxKind kind, const std::string& text) {
  if (text.empty() || kind == BoxKind::None) {
    return;
  }
  const HANDLE stream = GetStdHandle(kind == BoxKind::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (WriteToStream(stream, text) || WriteToParentConsole(text)) {
    return;
  }
  // A box needs no line end after its last line.
  ShowMessageBox(nullptr, kind, text.substr(0, text.find_last_not_of('\n') + 1));
}
