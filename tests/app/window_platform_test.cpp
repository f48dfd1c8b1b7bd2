// Qt aborts the program when its platform cannot start; the window program
// tells a missing display beforehand from the variables and options Qt
// itself reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/window_platform.h"

namespace {

struct PlatformCase {
  const char* name;
  std::vector<std::string> qt_options;
  DisplayVariables variables;
  bool refused;
};

void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.name; }

class MissingDisplayTest : public testing::TestWithParam<PlatformCase> {};

TEST_P(MissingDisplayTest, RefusesOnlyAPlatformThatNeedsADisplayWhenNoneIsNamed) {
  const PlatformCase& c = GetParam();
  const std::optional<Error> error = MissingDisplay(c.qt_options, c.variables);
  ASSERT_EQ(error.has_value(), c.refused);
  if (error) {
    EXPECT_EQ(Sentence(*error),
              "Can't open the window (neither DISPLAY nor WAYLAND_DISPLAY is set). Run it in a "
              "graphical session, or use kavro-cli, which needs no display.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, MissingDisplayTest,
    // Options; QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY; refused.
    testing::Values(
        PlatformCase{"NothingSet", {}, {}, true},
        PlatformCase{"X11Display", {}, {"", ":0", ""}, false},
        PlatformCase{"WaylandDisplay", {}, {"", "", "wayland-0"}, false},
        PlatformCase{"Offscreen", {}, {"offscreen", "", ""}, false},
        PlatformCase{"Xcb", {}, {"xcb", "", ""}, true},
        PlatformCase{"XcbWithArguments", {}, {"xcb:nograb", "", ""}, true},
        PlatformCase{"WaylandEgl", {}, {"wayland-egl", "", ""}, true},
        PlatformCase{"WaylandThenXcb", {}, {"wayland;xcb", "", ""}, true},
        PlatformCase{"WaylandThenOffscreen", {}, {"wayland;offscreen", "", ""}, false},
        PlatformCase{"FramebufferNeedsNoDisplay", {}, {"linuxfb", "", ""}, false},
        PlatformCase{"OffscreenOption", {"-platform", "offscreen"}, {}, false},
        PlatformCase{"OptionOverVariable", {"-platform", "xcb"}, {"offscreen", "", ""},
                     true},
        PlatformCase{"DisplayOption", {"-display", ":1"}, {}, false},
        PlatformCase{"OptionWithoutValue", {"-platform"}, {"offscreen", "", ""}, false}));

}  // namespace
