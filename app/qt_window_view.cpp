#include "app/qt_window_view.h"

#include <QCoreApplication>
#include <QFile>

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/open_dialog.h"
#include "app/pending_events.h"

void QtWindowView::SetGaugeMaxValue(int max_value) { window_.CGauge1->SetMaxValue(max_value); }

void QtWindowView::SetGaugeProgress(int progress) { window_.CGauge1->SetProgress(progress); }

void QtWindowView::ShowLamp(StatusLamp lamp, Panel::Lamp state) {
  window_.ShowLamp(lamp == StatusLamp::FileLoad ? window_.SpeedButton11 : window_.SpeedButton9, state);
}

void QtWindowView::ShowBox(BoxKind kind, const std::string& text) {
  ::ShowBox(kind, QString::fromStdString(text));
}

bool QtWindowView::AskQuestion(const std::string& text) {
  return ::AskQuestion(QString::fromStdString(text));
}

std::optional<std::string> QtWindowView::ChooseUpgradeFile() {
  if (!window_.OpenDialog1->Execute()) {
    return std::nullopt;
  }
  return QFile::encodeName(window_.OpenDialog1->FileName()).toStdString();
}

void QtWindowView::ProcessMessages() { ::ProcessMessages(); }

void QtWindowView::Quit() { QCoreApplication::exit(0); }

void QtWindowView::ShowCaption(const std::string& caption) {
  window_.setWindowTitle(QString::fromStdString(caption));
}
