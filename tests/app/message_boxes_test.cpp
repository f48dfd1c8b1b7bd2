#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/message_boxes.h"

namespace {

// The real question box, answered by `answer` once it is up; the boxes of
// the tests are not installed here. It is asked from the application's own
// event loop, as a click would ask it.
bool AskAndAnswer(const std::function<void(QMessageBox& box)>& answer) {
  bool answered = false;
  bool yes = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* const window : QApplication::topLevelWidgets()) {
        if (auto* const box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
          answered = true;
          answer(*box);
          return;
        }
      }
    });
    yes = AskQuestion(QStringLiteral("Program it all the same?"));
    QCoreApplication::exit(0);
  });
  QApplication::exec();
  EXPECT_TRUE(answered) << "the box was up and answered";
  return yes;
}

TEST(QuestionBoxTest, OffersYesAndNoWithNoAsDefault) {
  const bool answer = AskAndAnswer([](QMessageBox& box) {
    EXPECT_EQ(box.text().toStdString(), "Program it all the same?");
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::No));
    QTest::keyClick(&box, Qt::Key_Return);
  });
  EXPECT_FALSE(answer) << "Enter chose the default, No";
}

TEST(QuestionBoxTest, YesIsTheOnlyAnswerThatAgrees) {
  EXPECT_TRUE(AskAndAnswer([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }));
  EXPECT_FALSE(AskAndAnswer([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }));
}

}  // namespace
