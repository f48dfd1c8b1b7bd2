#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The project's C++ sources and headers, as paths relative to the source
// folder with '/' between parts; build folders and hidden ones left out.
inline std::vector<std::string> ProjectSources() {
  namespace fs = std::filesystem;
  const fs::path root(KAVRO_SOURCE_DIR);
  std::vector<std::string> sources;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == "build" || name.starts_with("."))) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string extension = it->path().extension().string();
    if (it->is_regular_file() && (extension == ".cpp" || extension == ".h")) {
      sources.push_back(fs::relative(it->path(), root).generic_string());
    }
  }
  return sources;
}
