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
  EXPECT_EQ(QuotedInclude("  #  include \"device/io/clock.h\"  // why"), "device/io/clock.h");
  EXPECT_EQ(QuotedInclude("#include <gtest/gtest.h>"), std::nullopt);
  EXPECT_EQ(QuotedInclude("// #include \"commands/panel.h\""), std::nullopt);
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
