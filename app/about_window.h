#pragma once

#include <QWidget>

#include "ui_about_window.h"

// The About window: the tool's name, version and author. Back or the close
// box hides it; the menu shows it again where it was.
class TForm1 : public QWidget, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  void Button1Click();
};

// The About window, from its creation at start-up to the end of the program.
extern TForm1* Form1;
