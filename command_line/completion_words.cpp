#include "command_line/completion_words.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <vector>

namespace {

constexpr const char* kFileType = "FILE";

struct Words {
  std::vector<std::string> file_values;
  std::vector<std::string> other_values;
};

bool TakesValue(const CLI::Option* option) {
  return std::min(option->get_type_size_min(), option->get_items_expected_min()) > 0;
}

// The names of the options of `app` shown in its help, and what their
// values are into `words`.
std::vector<std::string> OptionNames(const CLI::App& app, Words& words) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty() || !option->nonpositional()) {
      continue;
    }
    const bool after_equals = option->get_option_text().starts_with("[=");
    std::vector<std::string>& values = option->get_type_name() == kFileType ? words.file_values : words.other_values;
    for (const std::string& name : option->get_snames()) {
      names.push_back("-" + name);
    }
    for (const std::string& name : option->get_lnames()) {
      names.push_back("--" + name);
      if (after_equals) {
        names.push_back("--" + name + "=");
        values.push_back("--" + name + "=");
      } else if (TakesValue(option)) {
        values.push_back("--" + name);
      }
    }
  }
  return names;
}

std::string Line(const std::string& list, const std::vector<std::string>& names) {
  std::string line = list;
  for (const std::string& name : names) {
    line += " " + name;
  }
  return line + "\n";
}

bool TakesAFile(const CLI::App& command) {
  const std::vector<const CLI::Option*> files = command.get_options(
      [](const CLI::Option* option) { return option->get_positional() && option->get_type_name() == kFileType; });
  return !files.empty();
}

}  // namespace

CLI::Option* NamesAFile(CLI::Option* option) { return option->type_name(kFileType); }

std::string CompletionWords(const CLI::App& app) {
  Words words;
  std::vector<std::string> commands;
  std::vector<std::string> file_commands;
  std::string command_options;
  for (const CLI::App* command : app.get_subcommands({})) {
    commands.push_back(command->get_name());
    if (TakesAFile(*command)) {
      file_commands.push_back(command->get_name());
    }
    const std::vector<std::string> own = OptionNames(*command, words);
    if (!own.empty()) {
      command_options += Line("command-options " + command->get_name(), own);
    }
  }
  const std::vector<std::string> options = OptionNames(app, words);
  return Line("commands", commands) + Line("file-commands", file_commands) + Line("options", options) +
         Line("file-value-options", words.file_values) + Line("other-value-options", words.other_values) +
         command_options;
}

void AddCompletionWordsFlag(CLI::App& app, std::ostream& out) {
  app.add_flag_callback("--completion-words", [&app, &out] {
       out << CompletionWords(app);
       throw CLI::Success();
     })
      ->group("")
      ->configurable(false)
      ->trigger_on_parse();
}
