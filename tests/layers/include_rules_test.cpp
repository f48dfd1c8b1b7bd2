// Reads every #include of the project's own headers and checks it against
// the layering: each folder may include only the layers below it. It also
// covers sources this platform does not compile.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <set>
#include <string>

#include "source_tree.h"

namespace {

// Layer folder -> the layers its sources may include. Folders not listed
// (tests/, bench/) may include everything.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"platform", {"platform"}},
    {"device", {"device", "platform"}},
    {"sim", {"sim", "device", "platform"}},
    {"command_line", {"command_line", "platform"}},
    {"cables", {"cables", "sim", "device", "command_line", "platform"}},
    {"commands", {"commands", "device", "platform"}},
    {"cli", {"cli", "cables", "command_line", "commands", "device", "platform"}},
    {"window_model", {"window_model", "cables", "commands", "device", "platform"}},
    {"app", {"app", "window_model", "cables", "command_line", "commands", "device", "platform"}},
    {"fuzz", {"device", "platform"}},
};

const std::set<std::string> kProjectFolders = {
    "platform", "device", "sim", "command_line", "cables", "commands", "cli", "window_model", "app",
    "tests",    "bench",  "fuzz"};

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

std::string FolderOf(const std::string& included) {
  return included.substr(0, included.find('/'));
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
        kProjectFolders.contains(FolderOf(*included))) {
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
      EXPECT_TRUE(kAllowed.at(*layer).contains(FolderOf(included)))
          << source << " includes " << included << ", but " << *layer
          << " may include only the layers that the layering puts below it";
    }
  }
  EXPECT_GT(checked, 100) << "the sources were found and read";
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
  EXPECT_EQ(LayerOf("cables/ppdev_backend.cpp"), "cables");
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
      {"cables", "sim/simulated_target.h", true},
      {"cables", "command_line/help_formatter.h", true},
      {"cables", "device/installation.h", true},
      {"cables", "commands/panel.h", false},
      {"cables", "cli/run_cli.h", false},
      {"commands", "device/serial_instructions.h", true},
      {"commands", "cables/cable.h", false},
      {"commands", "sim/simulated_target.h", false},
      {"cli", "cables/cable.h", true},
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
