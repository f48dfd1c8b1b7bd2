#include "app/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {

ModalBoxes& InstalledBoxes() {
  static ModalBoxes boxes;
  return boxes;
}

QuestionBoxes& InstalledQuestions() {
  static QuestionBoxes questions;
  return questions;
}

}  // namespace

void ShowBox(BoxKind kind, const QString& text) {
  if (kind == BoxKind::None) {
    return;
  }
  if (const ModalBoxes& boxes = InstalledBoxes()) {
    boxes(kind, text);
    return;
  }
  QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  QApplication::applicationName(), text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

bool AskQuestion(const QString& text) {
  if (const QuestionBoxes& questions = InstalledQuestions()) {
    return questions(text);
  }
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void ShowErrorBox(const QString& text) { ShowBox(BoxKind::Error, text); }

ModalBoxes ReplaceModalBoxes(ModalBoxes boxes) {
  return std::exchange(InstalledBoxes(), std::move(boxes));
}

QuestionBoxes ReplaceQuestionBoxes(QuestionBoxes questions) {
  return std::exchange(InstalledQuestions(), std::move(questions));
}
