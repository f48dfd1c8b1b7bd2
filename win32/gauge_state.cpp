#include "win32/gauge_state.h"

#include <algorithm>
#include <cstdint>

bool GaugeState::SetMaxValue(int max_value) {
  max_value = std::max(max_value, 0);
  if (max_value == max_value_) {
    return false;
  }
  max_value_ = max_value;
  progress_ = std::min(progress_, max_value_);
  return true;
}

bool GaugeState::SetProgress(int progress) {
  const int before = PercentDone();
  progress_ = std::clamp(progress, 0, max_value_);
  return PercentDone() != before;
}

int GaugeState::PercentDone() const {
  if (max_value_ == 0) {
    return 0;
  }
  return static_cast<int>(std::int64_t{100} * progress_ / max_value_);
}

int GaugeState::FilledWidth(int inner_width) const {
  return static_cast<int>(std::int64_t{std::max(inner_width, 0)} * PercentDone() / 100);
}
