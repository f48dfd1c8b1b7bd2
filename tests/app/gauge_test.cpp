#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <ostream>
#include <string>
#include <vector>

#include "app/gauge.h"

namespace {

struct GaugeCase {
  std::string name;
  int start_max;
  int start_progress;
  bool set_max;  // otherwise the progress is set
  int value;
  int max_after;
  int progress_after;
  int paints;  // paints during the setting itself
};

void PrintTo(const GaugeCase& c, std::ostream* os) { *os << c.name; }

class GaugeRulesTest : public testing::TestWithParam<GaugeCase> {};

TEST_P(GaugeRulesTest, FollowsTheRule) {
  const GaugeCase& c = GetParam();
  Gauge gauge;
  gauge.resize(145, 12);
  gauge.SetMaxValue(c.start_max);
  gauge.SetProgress(c.start_progress);
  gauge.show();
  QApplication::processEvents();
  const int paints_before = gauge.PaintCount();

  if (c.set_max) {
    gauge.SetMaxValue(c.value);
  } else {
    gauge.SetProgress(c.value);
  }

  EXPECT_EQ(gauge.MaxValue(), c.max_after);
  EXPECT_EQ(gauge.Progress(), c.progress_after);
  EXPECT_EQ(gauge.PaintCount() - paints_before, c.paints);
}

INSTANTIATE_TEST_SUITE_P(
    Gauge, GaugeRulesTest,
    testing::Values(
        GaugeCase{"NewMaximumRepaints", 100, 0, true, 512, 512, 0, 1},
        GaugeCase{"SameMaximumDoesNotRepaint", 100, 30, true, 100, 100, 30, 0},
        GaugeCase{"LowerMaximumLowersThePosition", 100, 80, true, 50, 50, 50, 1},
        GaugeCase{"NegativeMaximumCountsAsZero", 100, 80, true, -5, 0, 0, 1},
        GaugeCase{"NewPercentageRepaints", 100, 0, false, 1, 100, 1, 1},
        GaugeCase{"SamePercentageDoesNotRepaint", 512, 0, false, 5, 512, 5, 0},
        GaugeCase{"NextPercentageRepaints", 512, 5, false, 6, 512, 6, 1},
        GaugeCase{"PositionAboveTheMaximumIsClamped", 100, 0, false, 250, 100, 100, 1},
        GaugeCase{"NegativePositionIsClamped", 100, 50, false, -1, 100, 0, 1},
        GaugeCase{"UnchangedPositionDoesNotRepaint", 100, 100, false, 100, 100, 100, 0},
        GaugeCase{"ZeroMaximumTakesNoPosition", 0, 0, false, 7, 0, 0, 0}),
    [](const testing::TestParamInfo<GaugeCase>& info) { return info.param.name; });

TEST(GaugeLook, NavyBarOnWhiteInsideABlackBorder) {
  Gauge gauge;
  gauge.resize(145, 12);
  gauge.SetProgress(50);
  const QImage image = gauge.grab().toImage();
  const QRgb navy = qRgb(0, 0, 128);
  const QRgb white = qRgb(255, 255, 255);
  const QRgb black = qRgb(0, 0, 0);
  // Inner width 143: 71 pixels of bar from x = 1.
  EXPECT_EQ(image.pixel(0, 6) & 0xFFFFFF, black & 0xFFFFFF);
  EXPECT_EQ(image.pixel(72, 0) & 0xFFFFFF, black & 0xFFFFFF);
  EXPECT_EQ(image.pixel(1, 6) & 0xFFFFFF, navy & 0xFFFFFF);
  EXPECT_EQ(image.pixel(71, 6) & 0xFFFFFF, navy & 0xFFFFFF);
  EXPECT_EQ(image.pixel(72, 6) & 0xFFFFFF, white & 0xFFFFFF);
  EXPECT_EQ(image.pixel(143, 10) & 0xFFFFFF, white & 0xFFFFFF);
  EXPECT_EQ(image.pixel(144, 11) & 0xFFFFFF, black & 0xFFFFFF);
}

TEST(GaugeLook, StartsEmptyAtZeroOfAHundred) {
  Gauge gauge;
  EXPECT_EQ(gauge.MaxValue(), 100);
  EXPECT_EQ(gauge.Progress(), 0);
  EXPECT_EQ(gauge.PercentDone(), 0);
}

}  // namespace
