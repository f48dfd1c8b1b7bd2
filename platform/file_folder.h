#pragma once

#include <string>

// `path`, written in `file` (the configuration file), as the program takes
// it: from the folder that holds `file` (the file a link leads to, on
// Linux) where `path` is relative and `file` is a regular file; else as it
// stands, from the current folder (a pipe such as <(...) has no folder of
// its own).
std::string FromFolderOf(const std::string& file, const std::string& path);
