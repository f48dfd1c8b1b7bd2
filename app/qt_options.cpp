#include "app/qt_options.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Those that take a value, as the next argument or after '='.
constexpr std::array<std::string_view, 15> kWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "geometry", "title", "icon",
    "display", "name", "session", "style", "stylesheet"};
constexpr std::array<std::string_view, 6> kWithoutValue{"reverse", "widgetcount", "nograb",
                                                        "dograb", "sync", "testability"};
// Only as -qmljsdebugger=...
constexpr std::string_view kJoinedOnly = "qmljsdebugger";

template <std::size_t N>
bool Holds(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> TakeQtOptions(std::vector<std::string>& arguments) {
  std::vector<std::string> qt;
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      ours.insert(ours.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    if (argument.size() < 2 || argument[0] != '-' || argument[1] == '-') {
      ours.push_back(argument);
      continue;
    }
    const std::string_view option = std::string_view(argument).substr(1);
    const std::size_t equals = option.find('=');
    const std::string_view name = option.substr(0, equals);
    const bool joined = equals != std::string_view::npos;
    if (Holds(kWithValue, name) || (joined && name == kJoinedOnly)) {
      qt.push_back(argument);
      if (!joined && Holds(kWithValue, name) && i + 1 < arguments.size()) {
        qt.push_back(arguments[++i]);
      }
    } else if (!joined && Holds(kWithoutValue, name)) {
      qt.push_back(argument);
    } else {
      ours.push_back(argument);
    }
  }
  arguments = std::move(ours);
  return qt;
}
