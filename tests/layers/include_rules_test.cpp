// Reads every #include of the project's own headers and checks it against
// the layering: each folder may include only the layers below it. It also
// covers sources this platform does not compile.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "source_tree.h"

namespace {

// Layer folder -> the layers its sources may include. Folders not listed
// (tests/, bench/) may include everything.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"device/io", {"device/io"}},
    {"device", {"device", "device/io"}},
    {"sim", {"sim", "device/io"}},
    {"cable", {"cable", "sim", "device/io"}},
    {"commands", {"commands", "device", "device/io"}},
    {"cli", {"cli", "cable", "commands", "device", "device/io"}},
    {"app", {"app", "cable", "commands", "device", "device/io"}},
    {"fuzz", {"device", "device/io"}},
};

const std::set<std::string> kProjectFolders = {"device", "sim",   "cable", "commands", "cli",
                                               "app",    "tests", "bench", "fuzz"};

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
  if (included.starts_with("device/io/")) {
    return "device/io";
  }
  return included.substr(0, included.find('/'));
}

std::vector<std::string> ProjectIncludes(const std::string& source) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::ifstream file(std::string(KAVRO_SOURCE_DIR) + "/" + source);
  std::vector<std::string> includes;
  std::string line;
  std::smatch match;
  while (std::getline(file, line)) {
    if (std::regex_search(line, match, kInclude)) {
      const std::string included = match[1];
      if (included.find('/') != std::string::npos && kProjectFolders.contains(FolderOf(included))) {
        includes.push_back(included);
      }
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

TEST(IncludeRulesTest, RulesKnowEveryLayerUnderTheRightName) {
  EXPECT_EQ(LayerOf("device/io/ppdev_backend.cpp"), "device/io");
  EXPECT_EQ(LayerOf("device/port_adapter.cpp"), "device");
  EXPECT_EQ(LayerOf("tests/device/port_adapter_test.cpp"), std::nullopt);
  EXPECT_FALSE(kAllowed.at("device").contains(FolderOf("commands/panel.h")));
  EXPECT_FALSE(kAllowed.at("device/io").contains(FolderOf("device/port_adapter.h")));
  EXPECT_TRUE(kAllowed.at("device").contains(FolderOf("device/io/clock.h")));
}

}  // namespace
