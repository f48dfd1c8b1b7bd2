#include "win32/window_layout.h"

#include "win32/control_ids.h"
#include "window_pictures.h"

namespace {

constexpr RECT At(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

constexpr COLORREF kMaroon = RGB(128, 0, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);

using K = ControlKind;

// The lamps get their pictures from the holders at run time.
const ControlLayout kMainControls[] = {
    {KAVRO_ID_SPEEDBUTTON1, K::GlyphButton, At(16, 8, 49, 33), L"", L"Load UFW", true, false,
     KAVRO_BITMAP_LOAD_GLYPH, {}},
    {KAVRO_ID_IMAGE4, K::Picture, At(104, 8, 33, 33), L"", L"", true, false, KAVRO_BITMAP_DECORATIVE, {}},
    {KAVRO_ID_SPEEDBUTTON3, K::GlyphButton, At(176, 8, 49, 33), L"", L"Programm Device", true, false,
     KAVRO_BITMAP_PROGRAMM_GLYPH, {}},
    {KAVRO_ID_SPEEDBUTTON11, K::GlyphButton, At(16, 56, 17, 17), L"", L"File Load Status", true, false, 0,
     {}},
    {KAVRO_ID_CGAUGE1, K::Gauge, At(48, 59, 145, 12), L"", L"", true, false, 0, {}},
    {KAVRO_ID_SPEEDBUTTON9, K::GlyphButton, At(208, 56, 17, 17), L"", L"Device Programming Status", true,
     false, 0, {}},
    {KAVRO_ID_LABEL1, K::Label, At(56, 72, 109, 13), L"  Upgrade file STATUS", L"", true, false, 0, {}},
    {KAVRO_ID_BITBTN1, K::PushButton, At(48, 96, 145, 25), L"Exit", L"", true, true, 0, {}},
    {KAVRO_ID_SPEEDBUTTON8, K::GlyphButton, At(8, 72, 17, 17), L"", L"", false, false,
     KAVRO_BITMAP_LAMP_GREEN, {}},
    {KAVRO_ID_SPEEDBUTTON7, K::GlyphButton, At(32, 72, 17, 17), L"", L"", false, false,
     KAVRO_BITMAP_LAMP_YELLOW, {}},
    {KAVRO_ID_SPEEDBUTTON6, K::GlyphButton, At(56, 72, 17, 17), L"", L"", false, false, KAVRO_BITMAP_LAMP_RED,
     {}},
    {KAVRO_ID_SPEEDBUTTON10, K::GlyphButton, At(80, 72, 17, 17), L"", L"", false, false,
     KAVRO_BITMAP_LAMP_DARK_RED, {}},
};

const ControlLayout kAboutControls[] = {
    {KAVRO_ID_ABOUT_LABEL5, K::Label, At(24, 16, 213, 16), L"KAVRO System Upgrading Tool", L"", true, false,
     0, {kMaroon, 10, true}},
    {KAVRO_ID_ABOUT_LABEL2, K::Label, At(96, 48, 73, 13), L"Version : FULL ",
     L"This version supports only writting and verifying data !!!", true, false, 0, {kWhite, 8, false}},
    {KAVRO_ID_ABOUT_LABEL3, K::Label, At(64, 72, 130, 16), L"Written by ORLIND", L"", true, false, 0,
     {kNavy, 10, true}},
    {KAVRO_ID_ABOUT_LABEL4, K::Label, At(56, 96, 148, 13), L"Email : orlind@example.com", L"", true, false, 0,
     {kNavy, 8, false}},
    {KAVRO_ID_ABOUT_LABEL1, K::Label, At(32, 112, 220, 16), L"AVR Mega103 LPT Programmer", L"", false, false,
     0, {kMaroon, 10, true}},
    {KAVRO_ID_ABOUT_BUTTON1, K::PushButton, At(96, 128, 75, 25), L"Back", L"", true, true, 0, {}},
};

// Its place follows the client area's size.
const ControlLayout kSchemeControls[] = {
    {KAVRO_ID_SCHEME_IMAGE1, K::StretchedPicture, At(0, 0, 595, 240), L"", L"http://orlind.example.com/", true,
     false, KAVRO_BITMAP_CONNECTION_SCHEME, {}},
};

// Its caption is the model's.
const WindowLayout kMain{KAVRO_CLASS_MAIN_WINDOW, L"", SIZE{247, 180}, kMainControls};
const WindowLayout kAbout{KAVRO_CLASS_ABOUT_WINDOW, L"About", SIZE{266, 195}, kAboutControls};
const WindowLayout kScheme{KAVRO_CLASS_SCHEME_WINDOW, L"Connection Scheme", SIZE{603, 267}, kSchemeControls};

}  // namespace

const WindowLayout& MainWindowLayout() { return kMain; }
const WindowLayout& AboutWindowLayout() { return kAbout; }
const WindowLayout& SchemeWindowLayout() { return kScheme; }

const ControlLayout* FindControl(const WindowLayout& layout, int id) {
  for (const ControlLayout& control : layout.controls) {
    if (control.id == id) {
      return &control;
    }
  }
  return nullptr;
}
