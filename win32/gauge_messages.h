#pragma once

#include <windows.h>

#include <optional>

#include "win32/gauge_state.h"

// The progress bar's messages as the gauge answers them, apart from its
// window: PBM_GETPOS, PBM_GETRANGE, PBM_SETPOS and PBM_SETRANGE32 (whose
// low end must be 0: the gauge's minimum never changes). The answer, with
// `repaint` set where the bar changed; nothing for another message.
std::optional<LRESULT> AnswerProgressMessage(GaugeState& gauge, UINT message, WPARAM wparam, LPARAM lparam,
                                             bool& repaint);
