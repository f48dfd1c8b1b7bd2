#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QTest>
#include <QToolTip>
#include <string>
#include <vector>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/scheme_window.h"
#include "forms_fixture.h"

namespace {

using SecondaryWindowsTest = FormsTest;

// Wakes the tooltip at once and lets it fall asleep at once, so that a
// hover shows it within the events already pending, the next hover too.
class ImmediateToolTips : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ToolTip_WakeUpDelay || hint == SH_ToolTip_FallAsleepDelay) {
      return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

TEST_F(SecondaryWindowsTest, AboutShowsItsTexts) {
  struct Text {
    QLabel* label;
    std::string text;
    QPoint position;
    QRgb colour;
    int point_size;
    bool bold;
  };
  const std::vector<Text> texts = {
      {Form1->Label5, "KAVRO System Upgrading Tool", {24, 16}, qRgb(128, 0, 0), 10, true},
      {Form1->Label2, "Version : FULL ", {96, 48}, qRgb(255, 255, 255), 8, false},
      {Form1->Label3, "Written by ORLIND", {64, 72}, qRgb(0, 0, 128), 10, true},
      {Form1->Label4, "Email : orlind@example.com", {56, 96}, qRgb(0, 0, 128), 8, false},
      {Form1->Label1, "AVR Mega103 LPT Programmer", {32, 112}, qRgb(128, 0, 0), 10, true},
  };
  glavna->Help1->trigger();
  EXPECT_EQ(Form1->windowTitle().toStdString(), "About");
  for (const Text& text : texts) {
    SCOPED_TRACE(text.text);
    EXPECT_EQ(text.label->text().toStdString(), text.text);
    EXPECT_EQ(text.label->pos(), text.position);
    EXPECT_EQ(text.label->palette().color(QPalette::WindowText).rgb(), text.colour);
    EXPECT_EQ(text.label->font().pointSize(), text.point_size);
    EXPECT_EQ(text.label->font().bold(), text.bold);
    if (text.label != Form1->Label1) {
      EXPECT_TRUE(Form1->rect().contains(text.label->geometry()));
    }
  }
  EXPECT_FALSE(Form1->Label1->isVisible());
  EXPECT_EQ(Form1->Label2->toolTip().toStdString(),
            "This version supports only writting and verifying data !!!");
  EXPECT_EQ(Form1->Button1->text().toStdString(), "Back");
  EXPECT_EQ(Form1->Button1->geometry(), QRect(96, 128, 75, 25));
}

// Qt shows the tooltip of a resting mouse only in the active window unless
// the window asks for them always: the hints show whatever the window's
// state. The mouse rests on each hint as a user's would.
TEST_F(SecondaryWindowsTest, HintsShowWhetherOrNotTheWindowIsActive) {
  struct Hint {
    QWidget* window;
    QWidget* control;
    std::string text;
  };
  glavna->show();
  glavna->Help1->trigger();
  glavna->Sch1->trigger();
  QWidget elsewhere;
  elsewhere.show();
  for (const Hint& hint :
       {Hint{Form1, Form1->Label2, "This version supports only writting and verifying data !!!"},
        Hint{shemav, shemav->Image1, "http://orlind.example.com/"},
        Hint{glavna, glavna->SpeedButton3, "Programm Device"}}) {
    SCOPED_TRACE(hint.text);
    elsewhere.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(elsewhere.isActiveWindow());
    ImmediateToolTips style;
    QStyle* const own_style = hint.control->style();
    hint.control->setStyle(&style);
    const QPoint rest = hint.control->rect().center();
    QTest::mouseMove(hint.window->windowHandle(), hint.control->mapTo(hint.window, rest));
    for (int round = 0; round < 3 && QToolTip::text().toStdString() != hint.text; ++round) {
      QApplication::processEvents();
    }
    EXPECT_EQ(QToolTip::text().toStdString(), hint.text);
    QToolTip::hideText();
    QApplication::processEvents();
    hint.control->setStyle(own_style);
  }
}

TEST_F(SecondaryWindowsTest, BackHidesAboutAndTheMenuShowsItAgainWhereItWas) {
  glavna->Help1->trigger();
  ASSERT_TRUE(Form1->isVisible());
  TForm1* const shown = Form1;
  Form1->move(40, 50);
  const QPoint where = Form1->pos();

  Form1->Button1->click();
  EXPECT_FALSE(Form1->isVisible());

  glavna->Help1->trigger();
  EXPECT_TRUE(Form1->isVisible());
  EXPECT_EQ(Form1, shown);
  EXPECT_EQ(Form1->pos(), where);
  EXPECT_EQ(Form1->Label5->text().toStdString(), "KAVRO System Upgrading Tool");
}

TEST_F(SecondaryWindowsTest, TheCloseBoxHidesTheWindowsAndTheMenuShowsThemAgain) {
  struct Window {
    QAction* menu_item;
    QWidget* window;
  };
  for (const Window& w : {Window{glavna->Help1, Form1}, Window{glavna->Sch1, shemav}}) {
    SCOPED_TRACE(w.window->windowTitle().toStdString());
    w.menu_item->trigger();
    ASSERT_TRUE(w.window->isVisible());
    EXPECT_TRUE(w.window->close());
    EXPECT_FALSE(w.window->isVisible());
    w.menu_item->trigger();
    EXPECT_TRUE(w.window->isVisible());
  }
}

TEST_F(SecondaryWindowsTest, ShowingAShownWindowChangesNothing) {
  glavna->Sch1->trigger();
  glavna->Help1->trigger();
  shemav->move(200, 210);
  const QRect scheme_place = shemav->geometry();
  const int windows = static_cast<int>(QApplication::topLevelWidgets().size());

  glavna->Sch1->trigger();
  glavna->Help1->trigger();

  EXPECT_EQ(shemav->geometry(), scheme_place);
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windows);
  EXPECT_TRUE(shemav->isVisible());
  EXPECT_TRUE(Form1->isVisible());
}

TEST_F(SecondaryWindowsTest, SchemeWindowSitsAtItsPlaceAndAClickOnThePictureHidesIt) {
  glavna->Sch1->trigger();
  EXPECT_EQ(shemav->windowTitle().toStdString(), "Connection Scheme");
  EXPECT_EQ(shemav->size(), QSize(595, 240));
  EXPECT_EQ(shemav->pos(), QPoint(155, 190));
  EXPECT_EQ(shemav->Image1->geometry(), shemav->rect());
  EXPECT_EQ(shemav->Image1->toolTip().toStdString(), "http://orlind.example.com/");

  QTest::mouseClick(shemav->Image1, Qt::LeftButton, {}, QPoint(300, 120));
  EXPECT_FALSE(shemav->isVisible());
  EXPECT_TRUE(boxes.empty());
}

// The drawing's one-pixel black frame must reach every edge of the window,
// whatever its shape: the picture is stretched both ways.
TEST_F(SecondaryWindowsTest, TheSchemePictureIsStretchedToTheWindow) {
  glavna->Sch1->trigger();
  for (const QSize size : {QSize(300, 400), QSize(900, 150)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    shemav->resize(size);
    QApplication::processEvents();
    ASSERT_EQ(shemav->Image1->geometry(), QRect(QPoint(0, 0), size));
    const QImage image = shemav->Image1->grab().toImage();
    const auto dark = [&image](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(0, size.height() / 2));
    EXPECT_TRUE(dark(size.width() - 1, size.height() / 2));
    EXPECT_TRUE(dark(size.width() / 2, 0));
    EXPECT_TRUE(dark(size.width() / 2, size.height() - 1));
  }
}

}  // namespace
