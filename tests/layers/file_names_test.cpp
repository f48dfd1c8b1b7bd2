// No two sources or headers share a file name, so that a name says which
// file is meant (the programs' main.cpp aside).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "source_tree.h"

namespace {

TEST(FileNamesTest, NoTwoSourcesShareAName) {
  std::map<std::string, std::string> first_place;
  for (const std::string& source : ProjectSources()) {
    const std::string name = source.substr(source.rfind('/') + 1);
    if (name == "main.cpp") {
      continue;
    }
    const auto [place, inserted] = first_place.emplace(name, source);
    EXPECT_TRUE(inserted) << source << " has the name of " << place->second;
  }
  EXPECT_GT(first_place.size(), 100U);
}

}  // namespace
