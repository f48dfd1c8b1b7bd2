// The Win32 windows' parts that need no display: the gauge's arithmetic and
// its progress-bar messages, the glyph strips, the DPI scaling, the
// layouts and the shutdown's hold.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/control_ids.h"
#include "win32/dpi_scale.h"
#include "win32/gauge_messages.h"
#include "win32/gauge_state.h"
#include "win32/glyph_strip.h"
#include "win32/shutdown_hold.h"
#include "win32/window_layout.h"

namespace {

// One step on the gauge: a maximum or a position set, and what it shows then.
struct GaugeStep {
  // Chooses the setter the step calls: Max goes to SetMaxValue and Position to SetProgress, each
  // given `value` unclamped.
  enum { Max, Position } what;
  int value;
  int max_after;
  int position_after;
  int percent_after;
  // What the setter must return. A position repaints only when the whole percentage moves, while a
  // changed maximum repaints even if the percentage stays: going from 100 to 300 at position 0
  // shows 0 % both times and still repaints.
  bool repaints;
};

// The steps of a case run in order on one gauge, so each expectation rests on the steps before it.
// Inserting or moving a step changes what the later ones must show.
struct GaugeCase {
  const char* name;
  std::vector<GaugeStep> steps;
};

// Percentages are cut off, not rounded: with a maximum of 300, position 2 gives 0.67 and shows 0,
// position 3 gives exactly 1, and 299 gives 99.67 and shows 99. That leaves 100 for a position
// that has reached the maximum.
const GaugeCase kGaugeCases[] = {
    {"a position below the percentage's next step repaints nothing",
     {{GaugeStep::Max, 300, 300, 0, 0, true},
      {GaugeStep::Position, 2, 300, 2, 0, false},
      {GaugeStep::Position, 3, 300, 3, 1, true},
      {GaugeStep::Position, 5, 300, 5, 1, false},
      {GaugeStep::Position, 299, 300, 299, 99, true},
      {GaugeStep::Position, 300, 300, 300, 100, true}}},
    {"positions outside the range are clamped to it",
     {{GaugeStep::Position, 150, 100, 100, 100, true},
      {GaugeStep::Position, -5, 100, 0, 0, true},
      {GaugeStep::Position, -1, 100, 0, 0, false}}},
    {"lowering the maximum below the position lowers the position",
     {{GaugeStep::Position, 80, 100, 80, 80, true},
      {GaugeStep::Max, 50, 50, 50, 100, true},
      {GaugeStep::Max, 200, 200, 50, 25, true},
      {GaugeStep::Max, 200, 200, 50, 25, false}}},
    {"a maximum of 0, or below, shows an empty bar",
     {{GaugeStep::Position, 40, 100, 40, 40, true},
      {GaugeStep::Max, -3, 0, 0, 0, true},
      {GaugeStep::Position, 10, 0, 0, 0, false}}},
    {"a large range keeps the percentage whole and exact",
     {{GaugeStep::Max, 131072, 131072, 0, 0, true}, {GaugeStep::Position, 131071, 131072, 131071, 99, true}}},
};

TEST(GaugeStateTest, FollowsEachStepWithItsRangePercentageAndRepaint) {
  for (const GaugeCase& gauge_case : kGaugeCases) {
    SCOPED_TRACE(gauge_case.name);
    // A fresh gauge for each case, starting at position 0 of 100. The cases that open with a
    // position instead of a maximum count on that 100.
    GaugeState gauge;
    int index = 0;
    for (const GaugeStep& step : gauge_case.steps) {
      SCOPED_TRACE("step " + std::to_string(index++));
      const bool repainted =
          step.what == GaugeStep::Max ? gauge.SetMaxValue(step.value) : gauge.SetProgress(step.value);
      EXPECT_EQ(repainted, step.repaints);
      EXPECT_EQ(gauge.MaxValue(), step.max_after);
      EXPECT_EQ(gauge.Progress(), step.position_after);
      EXPECT_EQ(gauge.PercentDone(), step.percent_after);
    }
  }
}

// The width comes from the cut-off percentage, not from the position itself: two thirds of 143
// would be 95.3, but 143 * 66 / 100 is 94.38, which gives 94.
TEST(GaugeStateTest, FillsTheWholeNumberPercentageOfTheInnerWidth) {
  GaugeState gauge;
  gauge.SetMaxValue(3);
  gauge.SetProgress(2);                   // 66 %
  EXPECT_EQ(gauge.FilledWidth(143), 94);  // floor(143 * 66 / 100), not 95
  gauge.SetProgress(3);
  EXPECT_EQ(gauge.FilledWidth(143), 143);
  gauge.SetProgress(0);
  EXPECT_EQ(gauge.FilledWidth(143), 0);
  EXPECT_EQ(gauge.FilledWidth(-2), 0);
}

TEST(GaugeMessagesTest, AnswerTheProgressBarMessagesAsTheGaugeStands) {
  GaugeState gauge;
  // Starts as true so that the check after the first call shows that the call itself cleared it.
  bool repaint = true;
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_GETPOS, 0, 0, repaint), 0);
  EXPECT_FALSE(repaint);
  // For PBM_GETRANGE, wparam picks the limit to return: FALSE asks for the high one, TRUE for the
  // low one.
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_GETRANGE, FALSE, 0, repaint), 100);
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_GETRANGE, TRUE, 0, repaint), 0);

  // The answer to PBM_SETRANGE32 is the range before the change, with the low limit in the low
  // word and the high limit in the high word, so 100 here is the fresh gauge's maximum and not the
  // new 256.
  EXPECT_EQ(HIWORD(*AnswerProgressMessage(gauge, PBM_SETRANGE32, 0, 256, repaint)), 100);
  EXPECT_TRUE(repaint);
  // The minimum is 0 for good: another low end changes nothing.
  AnswerProgressMessage(gauge, PBM_SETRANGE32, 5, 900, repaint);
  // The flag was still true from the change to 256, so false shows that the refused range wrote to
  // it.
  EXPECT_FALSE(repaint);
  // Filled with -1, which neither limit can be, so the checks below prove that both fields were
  // written.
  PBRANGE range{-1, -1};
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range), repaint),
            256);
  EXPECT_EQ(range.iLow, 0);
  EXPECT_EQ(range.iHigh, 256);

  // The position before, then the clamped one.
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_SETPOS, 300, 0, repaint), 0);
  // 300 is clamped to 256, which takes the bar from 0 to 100 %.
  EXPECT_TRUE(repaint);
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_GETPOS, 0, 0, repaint), 256);
  // 255 of 256 is 99.6 %, shown as 99, so leaving 100 repaints. The next step down, 254, is 99.2 %
  // and shows the same 99.
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_SETPOS, 255, 0, repaint), 256);
  EXPECT_TRUE(repaint);
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_SETPOS, 254, 0, repaint), 255);
  EXPECT_FALSE(repaint);  // 99 % still
  AnswerProgressMessage(gauge, PBM_SETRANGE32, 0, 10, repaint);
  // The maximum of 10 has pulled the position down from 254.
  EXPECT_EQ(AnswerProgressMessage(gauge, PBM_GETPOS, 0, 0, repaint), 10);

  // An empty optional means that the message is not one of the progress bar's, which an answer of
  // 0 could not say, since 0 is also a valid position.
  EXPECT_FALSE(AnswerProgressMessage(gauge, WM_PAINT, 0, 0, repaint).has_value());
}

TEST(GlyphStripTest, CountsSquareImagesSideBySide) {
  struct Shape {
    int width, height, images;
  };
  // A width that is a whole multiple of the height holds that many images. Any other bitmap with
  // an area counts as one image: 33 x 16 gives 1, not 2. A side of 0 gives none, and a height of 0
  // must not lead to a division.
  const Shape shapes[] = {{32, 16, 2}, {16, 16, 1}, {64, 16, 4}, {33, 16, 1},
                          {16, 32, 1}, {0, 16, 0},  {16, 0, 0}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
    EXPECT_EQ(GlyphImageCount(shape.width, shape.height), shape.images);
  }
}

// A 2 × 1 strip of 2 × 2 images, each a coloured top row over the
// bottom-left (transparent) colour.
HBITMAP TwoImageStrip(HDC dc, COLORREF first, COLORREF second, COLORREF transparent) {
  // Made from the caller's DC and not from `paint`, because a new memory DC holds a monochrome
  // bitmap and a bitmap compatible with it would lose the colours. The caller owns the strip and
  // deletes it.
  HBITMAP strip = CreateCompatibleBitmap(dc, 4, 2);
  HDC paint = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(paint, strip);
  for (int x = 0; x < 4; ++x) {
    SetPixel(paint, x, 0, x < 2 ? first : second);
    SetPixel(paint, x, 1, transparent);
  }
  // A bitmap can be selected into only one DC at a time, so the strip is taken out here before
  // another DC has to use it.
  SelectObject(paint, old);
  DeleteDC(paint);
  return strip;
}

TEST(GlyphStripTest, DrawsTheChosenImageWithTheBottomLeftColourLeftTransparent) {
  HDC screen = GetDC(nullptr);
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), purple = RGB(128, 0, 128),
                 face = RGB(10, 20, 30);
  HBITMAP strip = TwoImageStrip(screen, red, green, purple);
  HBITMAP target = CreateCompatibleBitmap(screen, 2, 2);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, target);
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    const RECT all{0, 0, 2, 2};
    // The target is filled again for each image; otherwise pixels of the first would still be
    // there when the second is checked.
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawGlyph(dc, strip, index, all);
    EXPECT_EQ(GetPixel(dc, 0, 0), index == 0 ? red : green);
    // The strip is purple at this pixel, so finding the background's colour shows that the drawing
    // skipped it.
    EXPECT_EQ(GetPixel(dc, 1, 1), face);
  }
  // The target has to leave the DC first, since GDI does not delete a bitmap that is still
  // selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  DeleteObject(strip);
  ReleaseDC(nullptr, screen);
}

TEST(DpiScaleTest, ScalesDesignedPixelsAndPointsToTheDpi) {
  EXPECT_EQ(Scaled(247, 96), 247);
  EXPECT_EQ(Scaled(247, 144), 371);  // 370.5, rounded
  EXPECT_EQ(Scaled(180, 120), 225);
  EXPECT_EQ(Scaled(17, 192), 34);
  // The windows' faces: 8 points is 11 pixels and 10 points 13 at 96 DPI.
  EXPECT_EQ(FontHeight(8, 96), -11);
  // The height is points * DPI / 72, rounded: 10 * 96 / 72 is 13.33 and gives 13, 8 * 96 / 72 is
  // 10.67 and gives 11. The minus sign makes Windows match the character height and not the taller
  // cell height.
  EXPECT_EQ(FontHeight(10, 96), -13);
  EXPECT_EQ(FontHeight(8, 144), -16);
  const RECT scaled = Scaled(RECT{16, 8, 65, 41}, 192);
  EXPECT_EQ(scaled.left, 32);
  EXPECT_EQ(scaled.bottom, 82);
}

// Controls that merely touch do not overlap, because a RECT's right and bottom edges lie outside
// it: one ending at x = 65 and one starting there share no pixel.
bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  return IntersectRect(&both, &a, &b) != FALSE;
}

// The client area that the outer size leaves at 96 DPI, on this system's
// frame.
SIZE ClientOf(const WindowLayout& layout, bool menu) {
  // Adjusting an empty rectangle leaves the frame alone: left and top become negative, so right -
  // left and bottom - top are the pixels the frame takes in each direction. With `menu` set, the
  // height includes one menu row.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, menu, 0);
  return SIZE{layout.outer.cx - (frame.right - frame.left), layout.outer.cy - (frame.bottom - frame.top)};
}

TEST(WindowLayoutTest, ShownControlsStandApartInsideTheClientArea) {
  struct Window {
    const WindowLayout& layout;
    bool menu;
  };
  for (const Window& window : {Window{MainWindowLayout(), true}, Window{AboutWindowLayout(), false}}) {
    // Narrows the first seven characters of the wide class name for the trace, so a class name
    // must have at least seven.
    SCOPED_TRACE(std::string(window.layout.class_name, window.layout.class_name + 7));
    const SIZE client = ClientOf(window.layout, window.menu);
    for (const ControlLayout& control : window.layout.controls) {
      if (!control.shown) {
        continue;
      }
      SCOPED_TRACE(control.id);
      EXPECT_LE(control.place.right, client.cx);
      EXPECT_LE(control.place.bottom, client.cy);
      for (const ControlLayout& other : window.layout.controls) {
        // Compared by address, so a control is not held against itself.
        if (&other != &control && other.shown) {
          EXPECT_FALSE(Overlap(control.place, other.place)) << other.id;
        }
      }
    }
  }
}

TEST(WindowLayoutTest, OnlyExitAndBackTakeTheFocusAndOnlyTheHoldersAndLabel1AreHidden) {
  std::vector<int> focused, hidden;
  for (const WindowLayout* layout : {&MainWindowLayout(), &AboutWindowLayout(), &SchemeWindowLayout()}) {
    for (const ControlLayout& control : layout->controls) {
      if (control.takes_focus) {
        focused.push_back(control.id);
      }
      if (!control.shown) {
        hidden.push_back(control.id);
      }
    }
  }
  // Comparing vectors fixes the order too: window by window as listed above, and within a window
  // in the order of its layout.
  EXPECT_EQ(focused, (std::vector<int>{KAVRO_ID_BITBTN1, KAVRO_ID_ABOUT_BUTTON1}));
  EXPECT_EQ(hidden, (std::vector<int>{KAVRO_ID_SPEEDBUTTON8, KAVRO_ID_SPEEDBUTTON7, KAVRO_ID_SPEEDBUTTON6,
                                      KAVRO_ID_SPEEDBUTTON10, KAVRO_ID_ABOUT_LABEL1}));
}

// A device command refused while another runs holds the shutdown too; the
// end of its hold must not end the running one's.
TEST(ShutdownHoldTest, LastsUntilTheOutermostHoldEnds) {
  // The hold is asked of the class and not of an object, so one left over from elsewhere in the
  // process would show here.
  EXPECT_FALSE(ShutdownHold::Held());
  {
    const ShutdownHold running(nullptr);
    EXPECT_TRUE(ShutdownHold::Held());
    { const ShutdownHold refused(nullptr); }
    // The inner hold has begun and ended while the outer one lives, so the shutdown must still be
    // held.
    EXPECT_TRUE(ShutdownHold::Held());
  }
  EXPECT_FALSE(ShutdownHold::Held());
}

}  // namespace
