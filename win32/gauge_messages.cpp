#include "win32/gauge_messages.h"

#include <commctrl.h>

std::optional<LRESULT> AnswerProgressMessage(GaugeState& gauge, UINT message, WPARAM wparam, LPARAM lparam,
                                             bool& repaint) {
  repaint = false;
  switch (message) {
    case PBM_GETPOS:
      return gauge.Progress();
    case PBM_GETRANGE:
      if (auto* range = reinterpret_cast<PBRANGE*>(lparam)) {
        range->iLow = 0;
        range->iHigh = gauge.MaxValue();
      }
      return wparam ? 0 : gauge.MaxValue();
    case PBM_SETPOS: {
      const int before = gauge.Progress();
      repaint = gauge.SetProgress(static_cast<int>(wparam));
      return before;
    }
    case PBM_SETRANGE32: {
      const int before = gauge.MaxValue();
      if (static_cast<int>(wparam) == 0) {
        repaint = gauge.SetMaxValue(static_cast<int>(lparam));
      }
      return MAKELONG(0, before);
    }
    default:
      return std::nullopt;
  }
}
