#include "win32/window_fonts.h"

#include "win32/dpi_scale.h"

namespace {

int CALLBACK NoteFaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool SystemHasFace(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, &NoteFaceFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

const wchar_t* WindowFace() {
  static const wchar_t* const face = [] {
    static const wchar_t* const kFaces[] = {
        L"MS Sans Serif", L"Microsoft Sans Serif", L"Arial", L"Liberation Sans", L"Tahoma", L"DejaVu Sans"};
    for (const wchar_t* candidate : kFaces) {
      if (SystemHasFace(candidate)) {
        return candidate;
      }
    }
    return kFaces[0];
  }();
  return face;
}

WindowFonts::~WindowFonts() { DeleteAll(); }

void WindowFonts::DeleteAll() {
  for (const auto& [key, font] : fonts_) {
    DeleteObject(font);
  }
  fonts_.clear();
}

void WindowFonts::SetDpi(unsigned dpi) {
  if (dpi != dpi_) {
    DeleteAll();
    dpi_ = dpi;
  }
}

HFONT WindowFonts::Font(const LabelLook& look) {
  const auto key = std::make_tuple(look.points, look.bold);
  if (const auto found = fonts_.find(key); found != fonts_.end()) {
    return found->second;
  }
  HFONT font = CreateFontW(FontHeight(look.points, dpi_), 0, 0, 0, look.bold ? FW_BOLD : FW_NORMAL, FALSE,
                           FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, WindowFace());
  fonts_.emplace(key, font);
  return font;
}
