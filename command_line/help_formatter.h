#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <CLI/FormatterFwd.hpp>

// The help of both programs, from their CLI::App: the usage line, the
// description, every command with its synopsis, description and options,
// every group of options, then the footer. The help of one command (its
// CLI::App) is its usage line (the program's up to COMMAND, then the
// command's synopsis), its description, its options, its footer (the
// example) and where the program's own options are.
// A description built at run time, in lines of at most `width` characters
// broken at spaces, as the written ones are.
std::string WrappedText(const std::string& text, std::size_t width);

class HelpFormatter final : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::string usage) : usage_(std::move(usage)) {}

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;

 private:
  std::string CommandHelp(const CLI::App* command) const;

  std::string usage_;
};
