#include "win32/win32_forms.h"

#include <commctrl.h>

#include <memory>

#include "program_resources.h"
#include "win32/bitmap_resources.h"
#include "win32/gauge_control.h"
#include "win32/message_pump.h"
#include "win32/picture_control.h"
#include "win32/win32_about_window.h"
#include "win32/win32_glyph_button.h"
#include "win32/win32_main_window.h"
#include "win32/win32_scheme_window.h"

namespace {

std::unique_ptr<BitmapResources> bitmaps;
std::function<void()> session_ending;

void RegisterClasses(HINSTANCE instance) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  RegisterGaugeClass(instance);
  RegisterGlyphButtonClass(instance);
  RegisterPictureClass(instance);
  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(KAVRO_ICON));
  Form::RegisterClassOf(MainWindowLayout(), instance, icon);
  Form::RegisterClassOf(AboutWindowLayout(), instance, icon);
  Form::RegisterClassOf(SchemeWindowLayout(), instance, icon);
}

}  // namespace

void CreateForms(HINSTANCE instance) {
  RegisterClasses(instance);
  bitmaps = std::make_unique<BitmapResources>(instance);
  glavna = new Tglavna(instance, *bitmaps);
  if (session_ending) {
    glavna->SetSessionEnding(session_ending);
  }
  Form1 = new TForm1(instance, *bitmaps);
  shemav = new Tshemav(instance, *bitmaps);
}

WindowModel& MainModel() { return glavna->Model(); }

void ShowMainWindow(int show_command) {
  glavna->CentreOnScreen();
  glavna->Show(show_command);
}

void SetSessionEnding(std::function<void()> give_back) {
  session_ending = std::move(give_back);
  if (glavna != nullptr) {
    glavna->SetSessionEnding(session_ending);
  }
}

void RunMessageLoop() { RunMessagesUntilQuit(); }

void DestroyForms() {
  delete shemav;
  shemav = nullptr;
  delete Form1;
  Form1 = nullptr;
  delete glavna;
  glavna = nullptr;
  bitmaps.reset();
}
