#pragma once

#include "win32/form.h"

// The About window: the tool's name, version and author, modeless,
// centred the first time it is shown and shown again where it was hidden.
// "Back" (Button1) and its close box hide it.
class TForm1 final : public Form {
 public:
  TForm1(HINSTANCE instance, BitmapResources& bitmaps);

  void Button1Click();

 protected:
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
};

// The About window, from its creation at start-up to the end of the program.
extern TForm1* Form1;
