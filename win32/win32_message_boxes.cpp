#include "win32/win32_message_boxes.h"

#include <filesystem>

#include "platform/win32_file.h"
#include "win32/message_pump.h"
#include "win32/win32_main_window.h"

std::wstring ApplicationTitle() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return L"kavro-upgrade";
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).stem().wstring();
}

void ShowMessageBox(HWND owner, BoxKind kind, const std::string& text) {
  if (kind == BoxKind::None) {
    return;
  }
  MessageBoxW(owner, WideText(text).c_str(), ApplicationTitle().c_str(),
              MB_OK | (kind == BoxKind::Error ? MB_ICONERROR : 0));
}

bool AskYesOrNo(HWND owner, const std::string& text) {
  return MessageBoxW(owner, WideText(text).c_str(), ApplicationTitle().c_str(),
                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES;
}

void ShowException(const Exception& error) {
  ShowMessageBox(glavna != nullptr ? glavna->Handle() : nullptr, BoxKind::Error, ExceptionBoxText(error));
}
