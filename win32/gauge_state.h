#pragma once

// The gauge's arithmetic, apart from its window: a range from 0 to the
// maximum, a position clamped to it, and the whole-number percentage the
// bar fills. Each setter says whether the bar must be repainted.
class GaugeState {
 public:
  int MaxValue() const { return max_value_; }
  int Progress() const { return progress_; }

  // Below 0 counts as 0. A position above the new maximum comes down to
  // it. True when the maximum changed.
  bool SetMaxValue(int max_value);
  // Clamped to 0 .. MaxValue(). True when the percentage changed.
  bool SetProgress(int progress);

  // floor(100 * Progress() / MaxValue()); 0 while the maximum is 0.
  int PercentDone() const;
  // The pixels of an inner width of `inner_width` that the bar fills.
  int FilledWidth(int inner_width) const;

 private:
  int max_value_ = 100;
  int progress_ = 0;
};
