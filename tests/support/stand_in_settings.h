#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// The items that set up a stand-in for a driver: the comma-separated list
// in the environment variable, none when it is not set.
inline std::vector<std::string> StandInSettings(const char* variable) {
  const char* const text = std::getenv(variable);
  std::stringstream list(text != nullptr ? text : "");
  std::vector<std::string> items;
  std::string item;
  while (std::getline(list, item, ',')) {
    items.push_back(item);
  }
  return items;
}
