#pragma once

#include <QWidget>

#include "ui_scheme_window.h"

// The connection-scheme window: the cable's wiring, stretched over the
// whole window. A click on the picture or the close box hides it.
class Tshemav : public QWidget, public Ui::Tshemav {
  Q_OBJECT

 public:
  explicit Tshemav(QWidget* parent = nullptr);

  void Image1Click();
};

// The scheme window, from its creation at start-up to the end of the program.
extern Tshemav* shemav;
