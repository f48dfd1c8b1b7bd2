#pragma once

#include <functional>
#include <string>

#include <CLI/FormatterFwd.hpp>

// The help of both programs, from their CLI::App: the usage line, the
// description, every command with its synopsis, description and options,
// every group of options, then the footer. Whichever command the help was
// asked for after, the whole program's help is shown.
class HelpFormatter final : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::string usage) : usage_(std::move(usage)) {}

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;

 private:
  std::string usage_;
};
