#include "win32/win32_main_window.h"

#include <string>

#include "device/exception.h"
#include "platform/win32_file.h"
#include "win32/control_ids.h"
#include "win32/message_pump.h"
#include "win32/shutdown_hold.h"
#include "win32/win32_about_window.h"
#include "win32/win32_glyph_button.h"
#include "win32/win32_scheme_window.h"

Tglavna* glavna = nullptr;

namespace {

HMENU MainMenu1() {
  HMENU menu = CreateMenu();
  AppendMenuW(menu, MF_STRING, KAVRO_ID_MENU_SCH1, L"Sch");
  AppendMenuW(menu, MF_STRING, KAVRO_ID_MENU_HELP1, L"&About");
  return menu;
}

}  // namespace

Tglavna::Tglavna(HINSTANCE instance, BitmapResources& bitmaps) : Form(MainWindowLayout()) {
  Build(instance, bitmaps, MainMenu1(), WideText(kMainWindowCaption).c_str());
  if (Handle() == nullptr) {
    throw Exception("Can't create the main window (Windows error " + std::to_string(GetLastError()) + ")");
  }
  FormCreate();
}

Tglavna::~Tglavna() { FormDestroy(); }

void Tglavna::Help1Click() { Form1->Show(); }

void Tglavna::Sch1Click() { shemav->Show(); }

void Tglavna::RunHoldingShutdown(void (WindowModel::*command)()) {
  const ShutdownHold hold(Handle());
  (model_.*command)();
}

void Tglavna::SpeedButton3Click() { RunHoldingShutdown(&WindowModel::Programm); }
void Tglavna::CheckDevice1Click() { RunHoldingShutdown(&WindowModel::CheckDevice); }
void Tglavna::SpeedButton5Click() { RunHoldingShutdown(&WindowModel::BlankCheck); }
void Tglavna::Verify1Click() { RunHoldingShutdown(&WindowModel::Verify); }

void Tglavna::ShowLamp(HWND lamp, Panel::Lamp state) {
  const bool busy = state == Panel::Lamp::Busy;
  const LRESULT glyph =
      SendMessageW(Control(busy ? KAVRO_ID_SPEEDBUTTON6 : KAVRO_ID_SPEEDBUTTON8), kGetGlyphMessage, 0, 0);
  SendMessageW(lamp, kSetGlyphMessage, static_cast<WPARAM>(glyph), busy ? 1 : 0);
}

bool Tglavna::Command(WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(wparam);
  const bool from_menu = HIWORD(wparam) == 0 && lparam == 0;
  if (from_menu) {
    switch (id) {
      case KAVRO_ID_MENU_SCH1:
        Sch1Click();
        return true;
      case KAVRO_ID_MENU_HELP1:
        Help1Click();
        return true;
      default:
        return false;
    }
  }
  if (HIWORD(wparam) != BN_CLICKED) {
    return false;
  }
  switch (id) {
    case KAVRO_ID_SPEEDBUTTON1:
      RunEventHandler([this] { SpeedButton1Click(); });
      return true;
    case KAVRO_ID_SPEEDBUTTON3:
      RunEventHandler([this] { SpeedButton3Click(); });
      return true;
    case KAVRO_ID_BITBTN1:
      BitBtn1Click();
      return true;
    default:
      return false;
  }
}

bool Tglavna::OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_COMMAND:
      return Command(wparam, lparam);
    case WM_CLOSE:
      // Closing the main window ends the program, whatever else is open,
      // once the running command has returned.
      BitBtn1Click();
      return true;
    case WM_QUERYENDSESSION:
      result = ShutdownHold::Held() ? FALSE : TRUE;
      return true;
    case WM_ENDSESSION:
      if (wparam != FALSE && give_back_) {
        RunEventHandler(std::exchange(give_back_, nullptr));
      }
      return true;
    default:
      return false;
  }
}
