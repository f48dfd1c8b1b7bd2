#include "app/window_platform.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string_view>

#include "commands/exit_codes.h"

namespace {

std::string Variable(const char* name) { return qEnvironmentVariable(name).toStdString(); }

// A platform list such as "wayland;xcb" is tried in order; each entry may
// carry arguments after a colon ("xcb:nograb").
bool EveryEntryNeedsADisplay(const std::string& platforms) {
  std::istringstream entries(platforms);
  std::string entry;
  bool any = false;
  while (std::getline(entries, entry, ';')) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find(':'));
    if (name != "xcb" && !name.starts_with("wayland")) {
      return false;
    }
    any = true;
  }
  return any;
}

// The value Qt takes for `option`, given as the next argument.
std::optional<std::string> OptionValue(const std::vector<std::string>& qt_options,
                                       std::string_view option) {
  const auto found = std::find(qt_options.begin(), qt_options.end(), option);
  if (found == qt_options.end() || found + 1 == qt_options.end()) {
    return std::nullopt;
  }
  return *(found + 1);
}

QtMessageHandler& PreviousHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

void EndOnFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    PreviousHandler()(type, context, message);
    return;
  }
  ReportNoWindow({Error::Kind::NoDisplay, {}, 0, "no Qt platform plugin could start"});
  std::_Exit(kExitUsageOrFileError);
}

}  // namespace

DisplayVariables CurrentDisplayVariables() {
  return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY"), Variable("WAYLAND_DISPLAY")};
}

std::optional<Error> MissingDisplay(const std::vector<std::string>& qt_options,
                                    const DisplayVariables& variables) {
  const std::string platform =
      OptionValue(qt_options, "-platform").value_or(variables.qpa_platform);
  if (!platform.empty() && !EveryEntryNeedsADisplay(platform)) {
    return std::nullopt;
  }
  if (!variables.display.empty() || !variables.wayland_display.empty() ||
      OptionValue(qt_options, "-display")) {
    return std::nullopt;
  }
  return Error{Error::Kind::NoDisplay, {}, 0, "neither DISPLAY nor WAYLAND_DISPLAY is set"};
}

void ReportNoWindow(const Error& error) {
  std::cerr << "kavro-upgrade: " << Sentence(error) << '\n';
}

PlatformStartWatch::PlatformStartWatch() {
  PreviousHandler() = qInstallMessageHandler(EndOnFatalMessage);
}

PlatformStartWatch::~PlatformStartWatch() { qInstallMessageHandler(PreviousHandler()); }
