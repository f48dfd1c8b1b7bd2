#pragma once

#include <string>

namespace CLI {
class App;
}  // namespace CLI

// Adds --report FILE to a program's command line, the same in both
// programs, filling `path` as it is parsed. Where the build has no report
// (`available` false) the option is "is not available on this system".
void AddReportOption(CLI::App& app, std::string& path, bool available);
