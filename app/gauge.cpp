#include "app/gauge.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace {

const QColor kBarColour(0, 0, 128);

}  // namespace

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void Gauge::SetMaxValue(int max_value) {
  max_value = std::max(max_value, 0);
  if (max_value == max_value_) {
    return;
  }
  max_value_ = max_value;
  progress_ = std::min(progress_, max_value_);
  repaint();
}

void Gauge::SetProgress(int progress) {
  const int before = PercentDone();
  progress_ = std::clamp(progress, 0, max_value_);
  if (PercentDone() != before) {
    repaint();
  }
}

int Gauge::PercentDone() const {
  if (max_value_ == 0) {
    return 0;
  }
  return static_cast<int>(std::int64_t{100} * progress_ / max_value_);
}

void Gauge::paintEvent(QPaintEvent*) {
  ++paint_count_;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  painter.fillRect(inner, Qt::white);
  const int filled = inner.width() * PercentDone() / 100;
  painter.fillRect(QRect(inner.topLeft(), QSize(filled, inner.height())), kBarColour);
}
