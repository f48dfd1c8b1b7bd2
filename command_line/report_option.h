#pragma once

#include <string>

namespace CLI {
class App;
}  // namespace CLI

// Adds --report FILE to a program's command line, the same in both
// programs, filling `path` as it is parsed.
void AddReportOption(CLI::App& app, std::string& path);
