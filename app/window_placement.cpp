#include "app/window_placement.h"

#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int kSideFrame = 4;
constexpr int kCaption = 19;

}  // namespace

QSize ClientSizeForOuterSize(QSize outer) {
  return outer - QSize(2 * kSideFrame, kCaption + 2 * kSideFrame);
}

void CentreOnScreen(QWidget& window, QSize outer) {
  const QRect screen = window.screen()->availableGeometry();
  window.move(screen.x() + (screen.width() - outer.width()) / 2,
              screen.y() + (screen.height() - outer.height()) / 2);
}

void FitLabelsToText(QWidget& window) {
  for (QLabel* label : window.findChildren<QLabel*>()) {
    label->adjustSize();
  }
}
