#pragma once

#include <QWidget>

// A horizontal bar gauge from 0 to MaxValue(): a navy bar on white inside
// a one-pixel border, no text. The bar fills the whole-number percentage
// of the inner width. A change of the maximum, or of the percentage,
// repaints the gauge at once without processing events, so a command that
// processes none still shows its progress; other settings repaint nothing.
class Gauge : public QWidget {
  Q_OBJECT

 public:
  explicit Gauge(QWidget* parent = nullptr);

  int MaxValue() const { return max_value_; }
  // Below 0 counts as 0. A position above the new maximum comes down to it.
  void SetMaxValue(int max_value);

  int Progress() const { return progress_; }
  // Clamped to 0 .. MaxValue().
  void SetProgress(int progress);

  // floor(100 * Progress() / MaxValue()); 0 while the maximum is 0.
  int PercentDone() const;

  // How often the gauge has been painted so far, for whatever reason.
  int PaintCount() const { return paint_count_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int max_value_ = 100;
  int progress_ = 0;
  int paint_count_ = 0;
};
