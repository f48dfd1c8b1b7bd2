#include "command_line/report_option.h"

#include <CLI/CLI.hpp>

#include "command_line/completion_words.h"

void AddReportOption(CLI::App& app, std::string& path, bool available) {
  CLI::Option* report = app.add_option("--report", path,
                                       "append one JSON line for every device\n"
                                       "command to FILE, which programs on one\n"
                                       "bench may share")
                            ->option_text("FILE")
                            ->check(CLI::Validator(
                                [available](std::string& name) {
                                  if (!available) {
                                    return std::string("is not available on this system");
                                  }
                                  return name.empty() ? std::string("needs a value") : std::string();
                                },
                                ""));
  NamesAFile(report);
}
