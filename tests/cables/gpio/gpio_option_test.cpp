#include "cables/gpio/gpio_option.h"

#include <gtest/gtest.h>

namespace {

TEST(GpioOptionTest, TakesTheChipAndTheFourLinesInOrder) {
  const struct {
    const char* text;
    GpioLines lines;
  } cases[] = {
      {"gpiochip0:25,10,11,9", {"gpiochip0", 25, 10, 11, 9}},
      {"/dev/gpiochip1:1,2,3,4", {"/dev/gpiochip1", 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    GpioLines lines;
    ASSERT_FALSE(ParseGpioOption(c.text, lines)) << c.text;
    EXPECT_EQ(lines.chip, c.lines.chip);
    EXPECT_EQ((std::array{lines.reset, lines.mosi, lines.clock, lines.miso}),
              (std::array{c.lines.reset, c.lines.mosi, c.lines.clock, c.lines.miso}));
  }
}

TEST(GpioOptionTest, RefusesWhatIsNotFourDistinctLinesOnAChip) {
  const std::string form =
      "--gpio takes CHIP:RES,MOSI,SCK,MISO, for example gpiochip0:25,10,11,9, not '";
  const struct {
    const char* text;
    std::string sentence;
  } cases[] = {
      {"gpiochip0", form + "gpiochip0'."},
      {":25,10,11,9", form + ":25,10,11,9'."},
      {"gpiochip0:25,10,11", form + "gpiochip0:25,10,11'."},
      {"gpiochip0:25,10,11,9,8", form + "gpiochip0:25,10,11,9,8'."},
      {"gpiochip0:25,x,11,9", form + "gpiochip0:25,x,11,9'."},
      {"gpiochip0:25,-1,11,9", form + "gpiochip0:25,-1,11,9'."},
      {"gpiochip0:25,10,11,", form + "gpiochip0:25,10,11,'."},
      {"gpiochip0:25,10,10,9",
       "--gpio names line 10 twice: each of RES, MOSI, SCK and MISO needs a line of its own."},
  };
  for (const auto& c : cases) {
    GpioLines lines;
    const std::optional<Error> error = ParseGpioOption(c.text, lines);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(Sentence(*error), c.sentence);
  }
}

}  // namespace
