#pragma once

#include <windows.h>

// The glyph buttons (SpeedButton1, SpeedButton3, the lamps and their
// hidden holders): a raised button face with its glyph in the middle,
// the glyph's second image while the button is disabled. It never takes
// the keyboard focus. A click, or BM_CLICK, sends the parent WM_COMMAND
// with BN_CLICKED and the button's identity.
inline constexpr const wchar_t* kGlyphButtonClass = L"KavroGlyphButton";

// Gives the button another glyph (wparam: the HBITMAP, which the button
// does not own), and the lamp state KAVRO_WM_GETLAMP answers (lparam).
inline constexpr UINT kSetGlyphMessage = WM_APP + 10;
// Answers the button's glyph, as an HBITMAP.
inline constexpr UINT kGetGlyphMessage = WM_APP + 11;

void RegisterGlyphButtonClass(HINSTANCE instance);
// `glyph` may be null: a button with no picture yet.
HWND CreateGlyphButton(HWND parent, int id, HBITMAP glyph, bool shown, HINSTANCE instance);
