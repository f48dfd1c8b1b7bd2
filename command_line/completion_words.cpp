#include "command_line/completion_words.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kFileType = "FILE";
constexpr const char* kDeviceType = "DEVICE";
// Validators that carry what the completion offers. Inactive, they check
// nothing and add nothing to the option's type; only the completion
// reads them.
constexpr const char* kExtensionsName = "completion-file-extensions";
constexpr const char* kValuesName = "completion-values";

class CompletionNote final : public CLI::Validator {
 public:
  CompletionNote(const char* name, std::function<std::string()> words) {
    name_ = name;
    desc_function_ = std::move(words);
    func_ = [](std::string&) { return std::string(); };
    non_modifying_ = true;
    active_ = false;
  }
};

// What a note of `option` says, or nothing.
std::string Note(CLI::Option* option, const char* name) {
  CLI::Validator* note = nullptr;
  try {
    note = option->get_validator(name);
  } catch (const CLI::OptionNotFound&) {
    return {};
  }
  note->active(true);
  std::string words = note->get_description();
  note->active(false);
  return words;
}

struct Words {
  std::vector<std::string> file_values;
  std::vector<std::string> device_values;
  std::vector<std::string> other_values;
  std::string values;  // "values" lines
};

bool TakesValue(const CLI::Option* option) {
  return std::min(option->get_type_size_min(), option->get_items_expected_min()) > 0;
}

std::string Line(const std::string& list, const std::vector<std::string>& names) {
  std::string line = list;
  for (const std::string& name : names) {
    line += " " + name;
  }
  return line + "\n";
}

// The names of the options of `app` shown in its help, and what their
// values are into `words`.
std::vector<std::string> OptionNames(CLI::App& app, Words& words) {
  std::vector<std::string> names;
  for (CLI::Option* option : app.get_options()) {
    if (option->get_group().empty() || !option->nonpositional()) {
      continue;
    }
    const bool after_equals = option->get_option_text().starts_with("[=");
    const std::string& type = option->get_type_name();
    std::vector<std::string>& values = type == kFileType     ? words.file_values
                                       : type == kDeviceType ? words.device_values
                                                             : words.other_values;
    const std::string offered = Note(option, kValuesName);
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
      if (!offered.empty()) {
        words.values += "values --" + name + (after_equals ? "=" : "") + " " + offered + "\n";
      }
    }
  }
  return names;
}

// The positional that names a file, if the command has one.
CLI::Option* FileArgument(CLI::App& command) {
  const std::vector<CLI::Option*> files = command.get_options(
      [](const CLI::Option* option) { return option->get_positional() && option->get_type_name() == kFileType; });
  return files.empty() ? nullptr : files.front();
}

}  // namespace

CLI::Option* NamesAFile(CLI::Option* option, const std::string& extensions) {
  option->type_name(kFileType);
  if (!extensions.empty()) {
    std::string words = extensions;
    std::replace(words.begin(), words.end(), '|', ' ');
    option->check(CompletionNote(kExtensionsName, [words] { return words; }));
  }
  return option;
}

CLI::Option* NamesADevice(CLI::Option* option) { return option->type_name(kDeviceType); }

bool ValueNamesAFile(const CLI::Option& option) {
  return option.get_type_name() == kFileType || option.get_type_name() == kDeviceType;
}

CLI::Option* OffersValues(CLI::Option* option, std::function<std::vector<std::string>()> values) {
  return option->check(CompletionNote(kValuesName, [values = std::move(values)] {
    const std::vector<std::string> listed = values();
    std::string words;
    for (const std::string& value : listed) {
      words += (words.empty() ? "" : " ") + value;
    }
    return words;
  }));
}

std::string CompletionWords(CLI::App& app) {
  Words words;
  std::vector<std::string> commands;
  std::vector<std::string> file_commands;
  std::string command_options;
  std::string file_extensions;
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    commands.push_back(command->get_name());
    if (CLI::Option* file = FileArgument(*command)) {
      file_commands.push_back(command->get_name());
      if (const std::string extensions = Note(file, kExtensionsName); !extensions.empty()) {
        file_extensions += "file-extensions " + command->get_name() + " " + extensions + "\n";
      }
    }
    const std::vector<std::string> own = OptionNames(*command, words);
    if (!own.empty()) {
      command_options += Line("command-options " + command->get_name(), own);
    }
  }
  const std::vector<std::string> options = OptionNames(app, words);
  return Line("commands", commands) + Line("file-commands", file_commands) + Line("options", options) +
         Line("file-value-options", words.file_values) + Line("device-value-options", words.device_values) +
         Line("other-value-options", words.other_values) +
         command_options + file_extensions + words.values;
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
