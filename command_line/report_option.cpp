#include "command_line/report_option.h"

#include <CLI/CLI.hpp>

#include "command_line/completion_words.h"

void AddReportOption(CLI::App& app, std::string& path) {
  CLI::Option* report =
      app.add_option("--report", path,
                     "append one JSON line for every device\n"
                     "command to FILE, which programs on one\n"
                     "bench may share")
          ->option_text("FILE")
          ->check(CLI::Validator(
              [](std::string& name) {
                return name.empty() ? std::string("needs a value") : std::string();
              },
              ""));
  NamesAFile(report);
}
