#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QString>
#include <string>
#include <vector>

#include "app/event_binding.h"
#include "app/message_boxes.h"
#include "device/exception.h"

namespace {

class ExceptionReportTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = ReplaceModalBoxes([this](BoxKind kind, const QString& text) {
      errors.push_back((kind == BoxKind::Error ? "error: " : "message: ") + text.toStdString());
    });
  }
  void TearDown() override { ReplaceModalBoxes(previous_); }

  std::vector<std::string> errors;

 private:
  ModalBoxes previous_;
};

// A window whose handler fails half-way.
class FailingWindow : public QWidget {
 public:
  FailingWindow() : button(this) {
    BindEvent(&button, &QPushButton::clicked, this, &FailingWindow::ButtonClick);
  }
  void ButtonClick() {
    ++started;
    if (started == 1) {
      throw EConvertError("'0x 1' is not a valid integer value");
    }
    ++finished;
  }
  QPushButton button;
  int started = 0;
  int finished = 0;
};

TEST_F(ExceptionReportTest, AnExceptionEndsTheHandlerAndIsShownWithAFullStop) {
  FailingWindow window;
  window.button.click();
  EXPECT_EQ(errors, std::vector<std::string>{"error: '0x 1' is not a valid integer value."});
  EXPECT_EQ(window.finished, 0);

  window.button.click();
  EXPECT_EQ(window.started, 2);
  EXPECT_EQ(window.finished, 1);
  EXPECT_EQ(errors.size(), 1U);
}

// An object whose event handling throws, outside any bound handler.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      throw Exception("Something went wrong");
    }
    return QObject::event(event);
  }
};

TEST_F(ExceptionReportTest, TheApplicationReportsAnExceptionThatLeavesAnEvent) {
  ThrowingObject object;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&object, &event);
  EXPECT_EQ(errors, std::vector<std::string>{"error: Something went wrong."});
}

}  // namespace
