#include "win32/win32_about_window.h"

#include "win32/control_ids.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(HINSTANCE instance, BitmapResources& bitmaps) : Form(AboutWindowLayout()) {
  Build(instance, bitmaps, nullptr, AboutWindowLayout().caption);
  // Centred for the first showing; after that it opens where it was hidden.
  CentreOnScreen();
}

void TForm1::Button1Click() { Form1->Hide(); }

bool TForm1::OnMessage(UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == KAVRO_ID_ABOUT_BUTTON1 && HIWORD(wparam) == BN_CLICKED) {
        Button1Click();
        result = 0;
        return true;
      }
      return false;
    case WM_CLOSE:
      Hide();
      result = 0;
      return true;
    default:
      return false;
  }
}
