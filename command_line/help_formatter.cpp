#include "command_line/help_formatter.h"

#include <CLI/CLI.hpp>
#include <sstream>

namespace {

constexpr std::size_t kOptionColumn = 26;
constexpr std::size_t kCommandIndent = 6;
// A command's own options stand deeper than its description, so that
// help2man reads them as options of their own, not as part of its text.
constexpr std::size_t kCommandOptionIndent = kCommandIndent + 2;

// "-h, --help", "--port DEVICE", "--simulate[=STATE]".
std::string OptionName(const CLI::Option* option, const std::string& separator) {
  std::string name;
  for (const std::string& short_name : option->get_snames()) {
    name += (name.empty() ? "-" : separator + "-") + short_name;
  }
  for (const std::string& long_name : option->get_lnames()) {
    name += (name.empty() ? "--" : separator + "--") + long_name;
  }
  const std::string& text = option->get_option_text();
  if (!text.empty()) {
    name += (text.starts_with("[=") ? "" : " ") + text;
  }
  return name;
}

// The description beside the name, its further lines under its first.
void PrintOption(std::ostream& out, const CLI::Option* option, std::size_t indent) {
  const std::string name = std::string(indent, ' ') + OptionName(option, ", ");
  const std::string column(kOptionColumn + indent, ' ');
  out << name;
  if (name.size() + 2 > column.size()) {
    out << '\n' << column;
  } else {
    out << std::string(column.size() - name.size(), ' ');
  }
  std::istringstream lines(option->get_description());
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    out << (first ? "" : "\n" + column) << line;
    first = false;
  }
  out << '\n';
}

void PrintIndented(std::ostream& out, const std::string& text, std::size_t indent) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    out << std::string(indent, ' ') << line << '\n';
  }
}

std::vector<const CLI::Option*> Options(const CLI::App* app, bool positional,
                                        const std::string& group) {
  return app->get_options([&](const CLI::Option* option) {
    return option->get_positional() == positional &&
           (positional || option->get_group() == group) && option != app->get_help_ptr();
  });
}

// "upgrade FILE [--verify|--no-verify] [--ignore-checksums]"
std::string Synopsis(const CLI::App* command) {
  std::string synopsis = command->get_name();
  for (const CLI::Option* positional : Options(command, true, {})) {
    synopsis += " " + positional->get_name();
  }
  for (const std::string& group : command->get_groups()) {
    for (const CLI::Option* option : Options(command, false, group)) {
      synopsis += " [" + OptionName(option, "|") + "]";
    }
  }
  return synopsis;
}

void PrintCommandOptions(std::ostream& out, const CLI::App* command, std::size_t indent) {
  for (const std::string& group : command->get_groups()) {
    for (const CLI::Option* option : Options(command, false, group)) {
      PrintOption(out, option, indent);
    }
  }
}

}  // namespace

std::string WrappedText(const std::string& text, std::size_t width) {
  std::istringstream words(text);
  std::string wrapped;
  std::size_t line_length = 0;
  std::string word;
  while (words >> word) {
    if (line_length > 0 && line_length + 1 + word.size() > width) {
      wrapped += '\n';
      line_length = 0;
    } else if (line_length > 0) {
      wrapped += ' ';
      ++line_length;
    }
    wrapped += word;
    line_length += word.size();
  }
  return wrapped;
}

std::string HelpFormatter::CommandHelp(const CLI::App* command) const {
  const CLI::App* program = command->get_parent();
  std::ostringstream out;
  out << usage_.substr(0, usage_.find("COMMAND")) << Synopsis(command) << "\n\n";
  PrintIndented(out, command->get_description(), 0);
  std::ostringstream options;
  PrintCommandOptions(options, command, 2);
  if (!options.str().empty()) {
    out << "\nOptions:\n" << options.str();
  }
  if (!command->get_footer().empty()) {
    out << '\n' << command->get_footer() << '\n';
  }
  out << "\nThe options of " << program->get_name() << " itself may come before or after the command:\nsee '"
      << program->get_name() << " --help'.\n";
  return out.str();
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
  if (app->get_parent() != nullptr) {
    return CommandHelp(app);
  }
  std::ostringstream out;
  out << usage_ << "\n\n" << app->get_description() << "\n";
  const std::vector<const CLI::App*> commands = app->get_subcommands({});
  if (!commands.empty()) {
    out << "\nCommands:\n";
  }
  for (const CLI::App* command : commands) {
    out << "  " << Synopsis(command) << '\n';
    PrintIndented(out, command->get_description(), kCommandIndent);
    PrintCommandOptions(out, command, kCommandOptionIndent);
  }
  for (const std::string& group : app->get_groups()) {
    const std::vector<const CLI::Option*> options = app->get_options(
        [&](const CLI::Option* option) { return option->nonpositional() && option->get_group() == group; });
    if (group.empty() || options.empty()) {
      continue;
    }
    out << '\n' << group << ":\n";
    for (const CLI::Option* option : options) {
      PrintOption(out, option, 2);
    }
  }
  if (!app->get_footer().empty()) {
    out << '\n' << app->get_footer() << '\n';
  }
  return out.str();
}
