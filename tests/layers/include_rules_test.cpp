// Reads every #include of the project's own headers and checks it against
// the layering: each folder may include only the layers below it. It also
// covers sources this platform does not compile.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <set>
#include <string>
#include <vector>

#include "source_tree.h"

namespace {

// Layer folder -> the layers its sources may include. Folders not listed
// (tests/, bench/) may include everything.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"platform", {"platform"}},
    {"device", {"device", "platform"}},
    {"sim", {"sim", "device", "platform"}},
    {"command_line", {"command_line", "platform"}},
    // The cables' table, entry, options, trace and pacing, and under them
    // one folder per family: a family builds on those and on the families
    // it names (the SPI cable's /RES is a GPIO line).
    {"cables", {"cables", "device", "command_line", "platform"}},
    {"cables/parallel", {"cables/parallel", "cables", "device", "command_line", "platform"}},
    {"cables/gpio", {"cables/gpio", "cables", "device", "command_line", "platform"}},
    {"cables/spidev", {"cables/spidev", "cables/gpio", "cables", "device", "command_line", "platform"}},
    {"cables/ftdi", {"cables/ftdi", "cables", "device", "command_line", "platform"}},
    {"cables/usbasp", {"cables/usbasp", "cables", "device", "command_line", "platform"}},
    {"cables/arduino_isp", {"cables/arduino_isp", "cables", "device", "command_line", "platform"}},
    {"cables/simulator", {"cables/simulator", "cables", "sim", "device", "command_line", "platform"}},
    {"commands", {"commands", "device", "platform"}},
    {"cli", {"cli", "cables", "command_line", "commands", "device", "platform"}},
    // The window program's own command line, the same under either toolkit.
    {"window_model", {"window_model", "cables", "command_line", "commands", "device", "platform"}},
    {"app", {"app", "window_model", "cables", "command_line", "commands", "device", "platform"}},
    {"win32", {"win32", "window_model", "cables", "command_line", "commands", "device", "platform"}},
    {"fuzz", {"device", "platform"}},
};

// The table names every cable, so it alone of the cables' own files
// includes the families (the folders under cables/).
constexpr std::string_view kCableTable = "cables/cable_table.cpp";

const std::set<std::string> kProjectFolders = {
    "platform", "device", "sim",   "command_line", "cables", "commands", "cli", "window_model", "app",
    "win32",    "tests",  "bench", "fuzz"};

// The deepest layer folder that holds `path`, if any.
std::optional<std::string> LayerOf(const std::string& path) {
  std::optional<std::string> layer;
  for (const auto& [folder, allowed] : kAllowed) {
    if (path.starts_with(folder + "/") && (!layer || folder.size() > layer->size())) {
      layer = folder;
    }
  }
  return layer;
}

// The layer folder of an included header: the deepest that holds it, or
// its first folder.
std::string FolderOf(const std::string& included) {
  return LayerOf(included).value_or(included.substr(0, included.find('/')));
}

bool Allows(const std::string& source, const std::string& layer, const std::string& included) {
  const std::string folder = FolderOf(included);
  return kAllowed.at(layer).contains(folder) || (source == kCableTable && folder.starts_with("cables/"));
}

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
}

bool Take(std::string_view& text, std::string_view word) {
  SkipBlanks(text);
  if (!text.starts_with(word)) {
    return false;
  }
  text.remove_prefix(word.size());
  return true;
}

// The name in a line `#include "name"`, if the line is one.
std::optional<std::string> QuotedInclude(std::string_view line) {
  if (!Take(line, "#") || !Take(line, "include") || !Take(line, "\"")) {
    return std::nullopt;
  }
  const std::size_t end = line.find('"');
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(line.substr(0, end));
}

std::vector<std::string> ProjectIncludes(const std::string& source) {
  std::ifstream file(std::string(KAVRO_SOURCE_DIR) + "/" + source);
  std::vector<std::string> includes;
  std::string line;
  while (std::getline(file, line)) {
    const std::optional<std::string> included = QuotedInclude(line);
    if (included && included->find('/') != std::string::npos &&
        kProjectFolders.contains(included->substr(0, included->find('/')))) {
      includes.push_back(*included);
    }
  }
  return includes;
}

TEST(IncludeRulesTest, EveryLayerIncludesOnlyTheLayersBelowIt) {
  int checked = 0;
  for (const std::string& source : ProjectSources()) {
    const std::optional<std::string> layer = LayerOf(source);
    if (!layer) {
      continue;
    }
    for (const std::string& included : ProjectIncludes(source)) {
      ++checked;
      EXPECT_TRUE(Allows(source, *layer, included))
          << source << " includes " << included << ", but " << *layer
          << " may include only the layers that the layering puts below it";
    }
  }
  EXPECT_GT(checked, 100) << "the sources were found and read";
}

// A file's unit: its path without the extension, a header and its source
// being one.
std::string UnitOf(const std::string& path) {
  return path.substr(0, path.rfind('.'));
}

// Units under `folder` that include each other round in a circle, the
// first found (its first unit again at its end), or none.
std::vector<std::string> CircleUnder(const std::string& folder) {
  std::map<std::string, std::set<std::string>> includes;
  for (const std::string& source : ProjectSources()) {
    if (!source.starts_with(folder + "/")) {
      continue;
    }
    for (const std::string& included : ProjectIncludes(source)) {
      if (included.starts_with(folder + "/") && UnitOf(included) != UnitOf(source)) {
        includes[UnitOf(source)].insert(UnitOf(included));
      }
    }
  }
  // Depth first: a unit met again while it is still on the path closes one.
  std::set<std::string> done;
  std::vector<std::string> path;
  std::vector<std::string> circle;
  std::function<bool(const std::string&)> visit = [&](const std::string& unit) {
    path.push_back(unit);
    if (const auto found = includes.find(unit); found != includes.end()) {
      for (const std::string& next : found->second) {
        if (const auto on_path = std::find(path.begin(), path.end(), next); on_path != path.end()) {
          circle.assign(on_path, path.end());
          circle.push_back(next);
          return true;
        }
        if (!done.contains(next) && visit(next)) {
          return true;
        }
      }
    }
    path.pop_back();
    done.insert(unit);
    return false;
  };
  for (const auto& [unit, included] : includes) {
    if (!done.contains(unit) && visit(unit)) {
      break;
    }
  }
  return circle;
}

// No backend includes its entry, whose header includes the backend's.
TEST(IncludeRulesTest, TheCablesIncludeEachOtherInNoCircle) {
  const std::vector<std::string> circle = CircleUnder("cables");
  std::string text;
  for (const std::string& unit : circle) {
    text += (text.empty() ? "" : " -> ") + unit;
  }
  EXPECT_TRUE(circle.empty()) << text;
}

TEST(IncludeRulesTest, ReadsIncludesAsThePreprocessorDoes) {
  EXPECT_EQ(QuotedInclude("#include \"commands/panel.h\""), "commands/panel.h");
  EXPECT_EQ(QuotedInclude("  #  include \"platform/clock.h\"  // why"), "platform/clock.h");
  EXPECT_EQ(QuotedInclude("#include <gtest/gtest.h>"), std::nullopt);
  EXPECT_EQ(QuotedInclude("// #include \"commands/panel.h\""), std::nullopt);
}

TEST(IncludeRulesTest, RulesKnowEveryLayerUnderTheRightName) {
  EXPECT_EQ(LayerOf("platform/file_lock.cpp"), "platform");
  EXPECT_EQ(LayerOf("device/port_adapter.cpp"), "device");
  EXPECT_EQ(LayerOf("cables/cable.cpp"), "cables");
  EXPECT_EQ(LayerOf("cables/parallel/ppdev_backend.cpp"), "cables/parallel");
  EXPECT_EQ(FolderOf("cables/gpio/gpio_cable.h"), "cables/gpio");
  EXPECT_EQ(LayerOf("command_line/help_formatter.cpp"), "command_line");
  EXPECT_EQ(LayerOf("tests/device/port_adapter_test.cpp"), std::nullopt);
  EXPECT_EQ(FolderOf("platform/clock.h"), "platform");
}

// Each layer reaches the layers below it and none beside or above it.
TEST(IncludeRulesTest, LayersReachOnlyDownwards) {
  struct Case {
    std::string layer;
    std::string included;
    bool allowed;
  };
  const Case cases[] = {
      {"platform", "platform/error.h", true},
      {"platform", "device/port_backend.h", false},
      {"platform", "cables/cable.h", false},
      {"platform", "command_line/command_line_parsing.h", false},
      {"device", "platform/clock.h", true},
      {"device", "sim/simulated_target.h", false},
      {"device", "cables/cable.h", false},
      {"device", "commands/panel.h", false},
      {"sim", "device/port_backend.h", true},
      {"sim", "cables/cable.h", false},
      {"command_line", "platform/error.h", true},
      {"command_line", "device/port_adapter.h", false},
      {"command_line", "cables/cable.h", false},
      {"cables", "sim/simulated_target.h", false},
      {"cables/simulator", "sim/simulated_target.h", true},
      {"cables", "cables/gpio/gpio_cable.h", false},
      {"cables/gpio", "cables/cable_entry.h", true},
      {"cables/gpio", "cables/spidev/spidev_cable.h", false},
      {"cables/spidev", "cables/gpio/gpio_chip.h", true},
      {"cables/ftdi", "cables/parallel/hardware_port.h", false},
      {"cables/parallel", "sim/simulated_target.h", false},
      {"cables", "command_line/help_formatter.h", true},
      {"cables", "device/installation.h", true},
      {"cables", "commands/panel.h", false},
      {"cables", "cli/run_cli.h", false},
      {"commands", "device/serial_instructions.h", true},
      {"commands", "cables/cable.h", false},
      {"commands", "sim/simulated_target.h", false},
      {"cli", "cables/cable.h", true},
      {"cli", "cables/simulator/simulator_cable.h", false},
      {"cli", "command_line/command_line_parsing.h", true},
      {"cli", "sim/simulated_target.h", false},
      {"cli", "app/forms.h", false},
      {"window_model", "commands/panel.h", true},
      {"window_model", "cables/cable.h", true},
      {"window_model", "sim/simulated_target.h", false},
      {"window_model", "app/main_window.h", false},
      {"window_model", "cli/run_cli.h", false},
      {"app", "window_model/window_model.h", true},
      {"app", "cables/cable.h", true},
      {"app", "cli/run_cli.h", false},
      {"fuzz", "device/upgrade_file_reader.h", true},
      {"fuzz", "cables/cable.h", false},
  };
  for (const Case& test_case : cases) {
    EXPECT_EQ(kAllowed.at(test_case.layer).contains(FolderOf(test_case.included)), test_case.allowed)
        << test_case.layer << " including " << test_case.included;
  }
}

}  // namespace
