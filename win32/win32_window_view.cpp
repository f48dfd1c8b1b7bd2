#include "win32/win32_window_view.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "platform/win32_file.h"
#include "win32/control_ids.h"
#include "win32/message_pump.h"
#include "win32/win32_main_window.h"
#include "win32/win32_message_boxes.h"

void Win32WindowView::SetGaugeMaxValue(int max_value) {
  SendMessageW(window_.Control(KAVRO_ID_CGAUGE1), PBM_SETRANGE32, 0, max_value);
}

void Win32WindowView::SetGaugeProgress(int progress) {
  SendMessageW(window_.Control(KAVRO_ID_CGAUGE1), PBM_SETPOS, static_cast<WPARAM>(progress), 0);
}

void Win32WindowView::ShowLamp(StatusLamp lamp, Panel::Lamp state) {
  window_.ShowLamp(
      window_.Control(lamp == StatusLamp::FileLoad ? KAVRO_ID_SPEEDBUTTON11 : KAVRO_ID_SPEEDBUTTON9), state);
}

void Win32WindowView::ShowBox(BoxKind kind, const std::string& text) {
  ShowMessageBox(window_.Handle(), kind, text);
}

bool Win32WindowView::AskQuestion(const std::string& text) { return AskYesOrNo(window_.Handle(), text); }

// OpenDialog1: one filter entry whose description and mask are both
// "*.ufw"; the folder the program works in stays as it was.
std::optional<std::string> Win32WindowView::ChooseUpgradeFile() {
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_.Handle();
  dialog.lpstrFilter = L"*.ufw\0*.ufw\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) {
    // A dialog that failed is no cancel the user chose: say so.
    if (const DWORD failure = CommDlgExtendedError(); failure != 0) {
      ShowBox(BoxKind::Error, "The Open dialog failed (common dialog error " + std::to_string(failure) +
                                  "), so no file was loaded. Try Load again.");
    }
    return std::nullopt;
  }
  return Utf8Text(name.data());
}

void Win32WindowView::ProcessMessages() { ProcessPendingMessages(); }

void Win32WindowView::Quit() { RequestQuit(); }

void Win32WindowView::ShowCaption(const std::string& caption) {
  SetWindowTextW(window_.Handle(), WideText(caption).c_str());
}
