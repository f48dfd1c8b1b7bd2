#pragma once

#include "win32/form.h"

// The connection-scheme window: the cable's wiring stretched over its
// client area, at its designed place on the screen, modeless. A click on
// the picture (Image1) and its close box hide it.
class Tshemav final : public Form {
 public:
  Tshemav(HINSTANCE instance, BitmapResources& bitmaps);

  void Image1Click();

 protected:
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
};

// The scheme window, from its creation at start-up to the end of the program.
extern Tshemav* shemav;
