#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenuBar>
#include <QToolTip>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/pending_events.h"
#include "app/scheme_window.h"
#include "device/memory_images.h"
#include "forms_fixture.h"

namespace {

using MainWindowTest = FormsTest;

bool AllBytesAre(const std::uint8_t* bytes, std::uint32_t size, std::uint8_t value) {
  return std::all_of(bytes, bytes + size, [value](std::uint8_t b) { return b == value; });
}

TEST_F(MainWindowTest, StartsWithIdleLampsAnEmptyGaugeAndPreparedImages) {
  glavna->show();
  EXPECT_EQ(glavna->SpeedButton11->Glyph(), glavna->SpeedButton8->Glyph());
  EXPECT_EQ(glavna->SpeedButton9->Glyph(), glavna->SpeedButton8->Glyph());
  EXPECT_NE(glavna->SpeedButton8->Glyph(), glavna->SpeedButton6->Glyph());
  EXPECT_EQ(glavna->CGauge1->MaxValue(), 100);
  EXPECT_EQ(glavna->CGauge1->Progress(), 0);
  ASSERT_NE(FlashImage, nullptr);
  ASSERT_NE(EepromImage, nullptr);
  EXPECT_TRUE(AllBytesAre(FlashImage, FlashSize, 0xFF));
  EXPECT_TRUE(AllBytesAre(EepromImage, EepromSize, 0xFF));
  EXPECT_FALSE(Form1->isVisible());
  EXPECT_FALSE(shemav->isVisible());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, CreationReleasesTheTargetLines) {
  EXPECT_EQ(HexBytes(port.Writes()), "8F 10");
}

TEST_F(MainWindowTest, ShowsItsCaptionAndFont) {
  EXPECT_EQ(glavna->windowTitle().toStdString(), "TEMBRO - Upgrading Tool");
  EXPECT_EQ(glavna->font().family().toStdString(), "MS Sans Serif");
  EXPECT_EQ(glavna->font().pointSize(), 8);
  EXPECT_FALSE(glavna->windowIcon().isNull());
}

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
  struct Placement {
    QWidget* control;
    QRect geometry;
  };
  const std::vector<Placement> placements = {
      {glavna->SpeedButton1, {16, 8, 49, 33}},   {glavna->Image4, {104, 8, 33, 33}},
      {glavna->SpeedButton3, {176, 8, 49, 33}},  {glavna->SpeedButton11, {16, 56, 17, 17}},
      {glavna->CGauge1, {48, 59, 145, 12}},      {glavna->SpeedButton9, {208, 56, 17, 17}},
      {glavna->BitBtn1, {48, 96, 145, 25}},      {glavna->SpeedButton8, {8, 72, 17, 17}},
      {glavna->SpeedButton7, {32, 72, 17, 17}},  {glavna->SpeedButton6, {56, 72, 17, 17}},
      {glavna->SpeedButton10, {80, 72, 17, 17}},
  };
  glavna->show();
  for (const Placement& placement : placements) {
    SCOPED_TRACE(placement.control->objectName().toStdString());
    EXPECT_EQ(placement.control->geometry(), placement.geometry);
  }
  // The label sizes itself to its text from its place.
  EXPECT_EQ(glavna->Label1->pos(), QPoint(56, 72));
  EXPECT_EQ(glavna->Label1->text().toStdString(), "  Upgrade file STATUS");
  // Every control fits in the client area below the menu.
  const QRect client = glavna->centralWidget()->rect();
  for (QWidget* control : glavna->centralWidget()->findChildren<QWidget*>()) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(client.contains(control->geometry()));
  }
}

TEST_F(MainWindowTest, HoldersAndTheProgramMenuAreNeverShown) {
  glavna->show();
  for (QWidget* holder : std::vector<QWidget*>{glavna->SpeedButton6, glavna->SpeedButton7,
                                               glavna->SpeedButton8, glavna->SpeedButton10}) {
    EXPECT_FALSE(holder->isVisible()) << holder->objectName().toStdString();
  }
  std::vector<std::string> menu_bar;
  for (QAction* action : glavna->MainMenu1->actions()) {
    if (action->isVisible()) {
      menu_bar.push_back(action->text().toStdString());
    }
  }
  EXPECT_EQ(menu_bar, (std::vector<std::string>{"Sch", "&About"}));
  EXPECT_FALSE(glavna->Program1->menuAction()->isVisible());
  EXPECT_FALSE(glavna->CheckDevice1->isVisible());
  EXPECT_FALSE(glavna->Verify1->isVisible());
}

TEST_F(MainWindowTest, HintsAreTooltips) {
  EXPECT_EQ(glavna->SpeedButton1->toolTip().toStdString(), "Load UFW");
  EXPECT_EQ(glavna->SpeedButton3->toolTip().toStdString(), "Programm Device");
  EXPECT_EQ(glavna->SpeedButton11->toolTip().toStdString(), "File Load Status");
  EXPECT_EQ(glavna->SpeedButton9->toolTip().toStdString(), "Device Programming Status");
}

// Qt shows a tooltip only in the active window unless the window asks for
// them always; the hints show whatever the window's state.
TEST_F(MainWindowTest, HintsShowWhetherOrNotTheWindowIsActive) {
  EXPECT_TRUE(glavna->testAttribute(Qt::WA_AlwaysShowToolTips));
  EXPECT_TRUE(shemav->testAttribute(Qt::WA_AlwaysShowToolTips));
  glavna->show();
  ASSERT_FALSE(glavna->isActiveWindow());
  QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), glavna->SpeedButton3->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(glavna->SpeedButton3, &hover);
  EXPECT_EQ(QToolTip::text().toStdString(), "Programm Device");
  QToolTip::hideText();
}

TEST_F(MainWindowTest, OnlyExitTakesTheFocus) {
  glavna->show();
  std::vector<std::string> focusable;
  for (QWidget* widget : glavna->findChildren<QWidget*>()) {
    if (widget->focusPolicy() != Qt::NoFocus) {
      focusable.push_back(widget->objectName().toStdString());
    }
  }
  EXPECT_EQ(focusable, std::vector<std::string>{"BitBtn1"});
}

TEST_F(MainWindowTest, FileLoadLampSwitchesAndProcessesEvents) {
  int processed = 0;
  const PendingEventsProcessor previous = ReplaceProcessMessages([&] { ++processed; });
  glavna->SetFileLoadLamp(Panel::Lamp::Busy);
  EXPECT_EQ(glavna->SpeedButton11->Glyph(), glavna->SpeedButton6->Glyph());
  EXPECT_EQ(processed, 1);
  glavna->SetFileLoadLamp(Panel::Lamp::Idle);
  EXPECT_EQ(glavna->SpeedButton11->Glyph(), glavna->SpeedButton8->Glyph());
  EXPECT_EQ(processed, 2);
  EXPECT_EQ(glavna->SpeedButton9->Glyph(), glavna->SpeedButton8->Glyph());
  ReplaceProcessMessages(previous);
}

// Runs the event loop until `action` has ended it; a loop that does not
// end fails instead of hanging.
int RunLoopEndedBy(const std::function<void()>& action) {
  QTimer start;
  start.setSingleShot(true);
  QObject::connect(&start, &QTimer::timeout, action);
  start.start(0);
  QTimer fallback;
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  QObject::connect(&start, &QTimer::timeout, [&fallback] { fallback.start(0); });
  return QApplication::exec();
}

TEST_F(MainWindowTest, ExitEndsTheProgramWithoutTouchingThePort) {
  glavna->show();
  port.Clear();
  EXPECT_EQ(RunLoopEndedBy([] { glavna->BitBtn1->click(); }), 0);
  EXPECT_TRUE(port.accesses().empty());
  EXPECT_TRUE(boxes.empty());
  DestroyForms();
  EXPECT_EQ(FlashImage, nullptr);
  EXPECT_TRUE(port.accesses().empty());
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgramWhateverElseIsOpen) {
  glavna->show();
  Form1->show();
  shemav->show();
  port.Clear();
  EXPECT_EQ(RunLoopEndedBy([] { glavna->close(); }), 0);
  EXPECT_TRUE(port.accesses().empty());
}

}  // namespace
