#include "app/scheme_window.h"

#include "app/event_binding.h"
#include "app/window_placement.h"

Tshemav* shemav = nullptr;

namespace {

constexpr QSize kOuterSize(603, 267);
constexpr QPoint kPosition(155, 190);

}  // namespace

Tshemav::Tshemav(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  resize(ClientSizeForOuterSize(kOuterSize));
  move(kPosition);
  BindEvent(Image1, &Picture::Clicked, this, &Tshemav::Image1Click);
}

void Tshemav::Image1Click() { shemav->setVisible(false); }
