#pragma once

#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

// What Qt reads to choose its platform and reach the display. Empty counts
// as unset, as it does for Qt.
struct DisplayVariables {
  std::string qpa_platform;     // QT_QPA_PLATFORM
  std::string display;          // DISPLAY
  std::string wayland_display;  // WAYLAND_DISPLAY
};

DisplayVariables CurrentDisplayVariables();

// Why the windows cannot open, when that is plain before Qt tries: the
// platform Qt would start needs a display and none is named. The platform
// is the value after -platform among `qt_options`, else QT_QPA_PLATFORM,
// else Qt's default, which on Linux is xcb (or wayland in a Wayland
// session); xcb takes its display from DISPLAY or -display, wayland from
// WAYLAND_DISPLAY. Qt itself would abort the program.
std::optional<Error> MissingDisplay(const std::vector<std::string>& qt_options,
                                    const DisplayVariables& variables);

// "kavro-upgrade: Can't open the window (...). ..." on stderr.
void ReportNoWindow(const Error& error);

// Qt aborts the program when no platform plugin starts although a display
// is named (one that cannot be reached, a plugin that is missing). While
// the watch lives that ends the program instead with the report and exit
// status 2, after Qt's own warnings, which say which plugin failed and why.
class PlatformStartWatch {
 public:
  PlatformStartWatch();
  ~PlatformStartWatch();
  PlatformStartWatch(const PlatformStartWatch&) = delete;
  PlatformStartWatch& operator=(const PlatformStartWatch&) = delete;
};
