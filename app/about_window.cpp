#include "app/about_window.h"

#include "app/event_binding.h"
#include "app/window_placement.h"

TForm1* Form1 = nullptr;

namespace {

constexpr QSize kOuterSize(266, 195);

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  setAttribute(Qt::WA_QuitOnClose, false);
  // The version's hint shows whether or not the window is the active one.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  FitLabelsToText(*this);
  resize(ClientSizeForOuterSize(kOuterSize));
  // Centred for the first showing; after that it opens where it was hidden.
  CentreOnScreen(*this, kOuterSize);
  BindEvent(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::Button1Click() { Form1->setVisible(false); }
