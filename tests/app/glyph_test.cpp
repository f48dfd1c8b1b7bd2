#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <ostream>
#include <string>

#include "app/glyph.h"
#include "app/glyph_button.h"

namespace {

// Squares of `colours` side by side, each with a one-pixel background
// (the bottom-left colour) round a filled centre.
QImage Strip(int side, std::initializer_list<QRgb> colours, QRgb background) {
  QImage image(side * static_cast<int>(colours.size()), side, QImage::Format_RGB32);
  image.fill(background);
  int index = 0;
  for (QRgb colour : colours) {
    for (int y = 1; y < side - 1; ++y) {
      for (int x = 1; x < side - 1; ++x) {
        image.setPixel(index * side + x, y, colour);
      }
    }
    ++index;
  }
  return image;
}

constexpr QRgb kPurple = 0xFF800080;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrey = 0xFF808080;

struct ShapeCase {
  std::string name;
  QSize size;
  int images;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class GlyphShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(GlyphShapeTest, CountsItsImagesFromItsShape) {
  QImage bitmap(GetParam().size, QImage::Format_RGB32);
  bitmap.fill(kPurple);
  EXPECT_EQ(Glyph(bitmap).ImageCount(), GetParam().images);
}

INSTANTIATE_TEST_SUITE_P(
    Glyph, GlyphShapeTest,
    testing::Values(ShapeCase{"Square", {16, 16}, 1}, ShapeCase{"TwoSquares", {32, 16}, 2},
                    ShapeCase{"FourSquares", {64, 16}, 4},
                    ShapeCase{"NotAMultiple", {33, 16}, 1}, ShapeCase{"Tall", {16, 32}, 1}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(Glyph, ImagesAreTheSquaresWithTheBottomLeftColourCutOut) {
  const Glyph glyph(Strip(16, {kRed, kGrey}, kPurple));
  const QImage normal = glyph.Image(0);
  const QImage disabled = glyph.Image(1);
  ASSERT_EQ(normal.size(), QSize(16, 16));
  ASSERT_EQ(disabled.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(normal.pixel(0, 15)), 0);
  EXPECT_EQ(qAlpha(normal.pixel(15, 0)), 0);
  EXPECT_EQ(normal.pixel(8, 8), kRed);
  EXPECT_EQ(qAlpha(disabled.pixel(0, 0)), 0);
  EXPECT_EQ(disabled.pixel(8, 8), kGrey);
}

TEST(GlyphButton, ShowsTheFirstImageNormallyAndTheSecondWhenDisabled) {
  GlyphButton button;
  const Glyph glyph(Strip(16, {kRed, kGrey}, kPurple));
  button.SetGlyph(glyph);
  EXPECT_EQ(button.iconSize(), QSize(16, 16));
  const QImage normal = button.icon().pixmap(16, 16, QIcon::Normal).toImage();
  const QImage disabled = button.icon().pixmap(16, 16, QIcon::Disabled).toImage();
  EXPECT_EQ(normal.pixel(8, 8), kRed);
  EXPECT_EQ(disabled.pixel(8, 8), kGrey);
  EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0);
  EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST(GlyphButton, TakingAnotherButtonsGlyphCopiesIt) {
  GlyphButton holder;
  GlyphButton lamp;
  holder.SetGlyph(Glyph(Strip(16, {kRed, kGrey}, kPurple)));
  lamp.SetGlyph(holder.Glyph());
  holder.SetGlyph(Glyph(Strip(16, {kGrey, kGrey}, kPurple)));
  EXPECT_EQ(lamp.Glyph(), Glyph(Strip(16, {kRed, kGrey}, kPurple)));
  EXPECT_EQ(lamp.icon().pixmap(16, 16).toImage().pixel(8, 8), kRed);
}

// The pictures the layout names are there, with the image counts and lit
// colours the lamps and buttons rely on.
TEST(GlyphButton, LayoutPicturesHaveTheirImagesAndColours) {
  struct Picture {
    const char* file;
    int images;
    QRgb lit;
  };
  for (const Picture& picture : {Picture{":/pictures/lamp_red.png", 2, qRgb(255, 0, 0)},
                                 Picture{":/pictures/lamp_yellow.png", 2, qRgb(255, 255, 0)},
                                 Picture{":/pictures/lamp_green.png", 2, qRgb(0, 255, 0)},
                                 Picture{":/pictures/lamp_dark_red.png", 2, qRgb(128, 0, 0)},
                                 Picture{":/pictures/load_glyph.png", 2, 0},
                                 Picture{":/pictures/programm_glyph.png", 1, 0}}) {
    SCOPED_TRACE(picture.file);
    const Glyph glyph(QImage(QString::fromLatin1(picture.file)));
    EXPECT_EQ(glyph.ImageCount(), picture.images);
    if (picture.lit == 0) {
      continue;
    }
    const QImage normal = glyph.Image(0).convertToFormat(QImage::Format_ARGB32);
    bool lit = false;
    for (int y = 0; y < normal.height() && !lit; ++y) {
      for (int x = 0; x < normal.width() && !lit; ++x) {
        lit = normal.pixel(x, y) == picture.lit;
      }
    }
    EXPECT_TRUE(lit);
  }
}

}  // namespace
