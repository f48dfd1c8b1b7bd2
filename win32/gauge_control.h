#pragma once

#include <windows.h>

// The gauge CGauge1: a navy bar on white inside a one-pixel border, no
// text, filling floor(100 * position / maximum) of its inner width; the
// minimum is 0. It answers the progress bar's messages, so that others
// read it as they would a progress bar: PBM_GETPOS, PBM_GETRANGE,
// PBM_SETPOS and PBM_SETRANGE32 (whose low end must be 0). A change of the
// maximum, or of the percentage, repaints it at once (UpdateWindow),
// without processing messages, so a command that processes none still
// shows its progress.
inline constexpr const wchar_t* kGaugeClass = L"KavroGauge";

void RegisterGaugeClass(HINSTANCE instance);
HWND CreateGauge(HWND parent, int id, HINSTANCE instance);
