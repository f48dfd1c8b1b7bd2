#include "command_line/configuration_file.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "command_line/command_line_parsing.h"
#include "command_line/completion_words.h"

namespace {

constexpr const char* kSystemFolder = "/etc/kavro-upgrade";
constexpr const char* kFileName = "kavro.conf";

// `text` in quotes, cut short where it is longer than a sentence can
// show.
std::string Quoted(const std::string& text) {
  constexpr std::size_t kLongest = 40;
  return "'" + (text.size() > kLongest ? text.substr(0, kLongest) + "..." : text) + "'";
}

// CLI11's reader, a line at a time so that each option keeps the line it
// came from, and with checks of its own before CLI11 takes the values:
// only the program's long options, no sections, the command line's
// refusals of empty values and of values that are options, and the
// command line's precedence over whole groups of options.
class ConfigurationFile final : public CLI::ConfigBase {
 public:
  ConfigurationFile(const CLI::App& app, std::vector<std::string> others)
      : app_(app), others_(others.begin(), others.end()) {
    // A value is one value: commas and spaces stay in it (--gpio
    // gpiochip0:25,10,11,9, a path with spaces), as on the command line.
    arrayBounds('\n', '\n');
  }

  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override {
    read_ = true;
    lines_.clear();
    bad_line_.reset();
    std::vector<CLI::ConfigItem> items;
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
      // Not text (a state file named by mistake): a path would end at it.
      if (line.find('\0') != std::string::npos) {
        Refuse(number, "holds a NUL byte, which a text file does not");
      }
      std::istringstream one(line);
      for (CLI::ConfigItem& item : CLI::ConfigBase::from_config(one)) {
        const CLI::Option* option = Checked(item, line, number);
        if (option == nullptr) {
          continue;
        }
        lines_[option->get_name()].push_back(number);
        // A repeated option takes its last value, or all of them, as on
        // the command line: one item with every value, in order. A flag
        // takes one value, its last.
        const auto same = std::find_if(items.begin(), items.end(),
                                       [&item](const CLI::ConfigItem& each) { return each.name == item.name; });
        if (same != items.end() && option->get_expected_min() == 0) {
          same->inputs = std::move(item.inputs);
        } else if (same != items.end()) {
          same->inputs.insert(same->inputs.end(), item.inputs.begin(), item.inputs.end());
        } else {
          items.push_back(std::move(item));
        }
      }
    }
    return items;
  }

  void Replace(const CLI::Option* member, const std::vector<const CLI::Option*>& replacers) {
    std::vector<const CLI::Option*>& all = replacers_[member];
    all.insert(all.end(), replacers.begin(), replacers.end());
  }

  bool Read() const { return read_; }

  // "line 3", "lines 3, 7": where the option came from, if from the file.
  std::optional<std::string> LinesOf(const std::string& option_name) const {
    if (bad_line_) {
      return "line " + std::to_string(*bad_line_);
    }
    const auto found = lines_.find(option_name);
    if (found == lines_.end()) {
      return std::nullopt;
    }
    std::string lines = found->second.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < found->second.size(); ++i) {
      lines += (i > 0 ? ", " : "") + std::to_string(found->second[i]);
    }
    return lines;
  }

 private:
  [[noreturn]] void Refuse(int number, const std::string& problem) const {
    bad_line_ = number;
    throw CLI::ConfigError(problem);
  }

  // The option the item sets, or nullptr where the line is left out.
  const CLI::Option* Checked(CLI::ConfigItem& item, const std::string& line, int number) const {
    if (!item.parents.empty()) {
      Refuse(number, "the file takes the program's options alone, not " + Quoted(CLI::detail::trim_copy(line)));
    }
    if (others_.contains(item.name)) {
      return nullptr;
    }
    const CLI::Option* option = app_.get_option_no_throw("--" + item.name);
    if (option == nullptr || option->get_lnames().empty()) {
      Refuse(number, "unknown option " + Quoted(item.name));
    }
    const std::string name = "--" + item.name;
    if (!option->get_configurable()) {
      Refuse(number, name + ": cannot be set in a configuration file");
    }
    const bool takes_value = std::min(option->get_type_size_min(), option->get_items_expected_min()) > 0;
    if (line.find('=') == std::string::npos) {
      if (takes_value) {
        Refuse(number, name + ": needs a value");
      }
      // As the bare flag on the command line.
      item.inputs = {""};
      return Replaced(option) ? nullptr : option;
    }
    const std::string& value = item.inputs.front();
    if (value.empty()) {
      Refuse(number, name + ": needs a value after '='");
    }
    if (value == "--" || OurOption(app_, value) != nullptr) {
      Refuse(number, name + ": needs a value, not the option '" + value + "'");
    }
    if (!takes_value && option->get_fnames().empty()) {
      try {
        CLI::detail::to_flag_value(value);
      } catch (const std::invalid_argument&) {
        Refuse(number, name + ": takes true or false, not " + Quoted(value));
      }
    }
    return Replaced(option) ? nullptr : option;
  }

  // Given on the command line, or replaced by what is: CLI11 reads the
  // file after the command line, so the counts are the command line's.
  bool Replaced(const CLI::Option* option) const {
    if (option->count() > 0) {
      return true;
    }
    const auto found = replacers_.find(option);
    return found != replacers_.end() &&
           std::any_of(found->second.begin(), found->second.end(),
                       [](const CLI::Option* replacer) { return replacer->count() > 0; });
  }

  const CLI::App& app_;
  std::set<std::string> others_;
  std::map<const CLI::Option*, std::vector<const CLI::Option*>> replacers_;
  mutable bool read_ = false;
  mutable std::map<std::string, std::vector<int>> lines_;
  mutable std::optional<int> bad_line_;
};

const ConfigurationFile* Reader(const CLI::App& app) {
  return dynamic_cast<const ConfigurationFile*>(app.get_config_formatter().get());
}

// The file --config names, or the one found where it names none.
std::string NamedFile(const CLI::Option& config) {
  return config.count() > 0 ? config.as<std::string>() : config.get_default_str();
}

bool Exists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

ConfigurationPlaces ConfigurationPlacesFor(const char* xdg_config_home, const char* home,
                                           const std::string& system_folder) {
  ConfigurationPlaces places;
  const std::string ours = std::string("/kavro-upgrade/") + kFileName;
  if (xdg_config_home != nullptr && *xdg_config_home != '\0') {
    places.user_file = xdg_config_home + ours;
  } else if (home != nullptr && *home != '\0') {
    places.user_file = std::string(home) + "/.config" + ours;
  }
  places.system_file = system_folder + "/" + kFileName;
  return places;
}

ConfigurationPlaces ConfigurationPlacesHere() {
  return ConfigurationPlacesFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), kSystemFolder);
}

void AddConfigurationFile(CLI::App& app, const ConfigurationPlaces& places,
                          const std::vector<std::string>& other_programs_options) {
  app.config_formatter(std::make_shared<ConfigurationFile>(app, other_programs_options));
  const std::string found = Exists(places.user_file)     ? places.user_file
                            : Exists(places.system_file) ? places.system_file
                                                         : std::string();
  // Required where it exists: one that cannot be read is an error, not
  // skipped.
  CLI::Option* config = app.set_config("--config", found,
                                       "read the options from FILE, not from\n"
                                       "~/.config/kavro-upgrade/kavro.conf or\n"
                                       "/etc/kavro-upgrade/kavro.conf",
                                       !found.empty());
  NamesAFile(config->option_text("FILE"));
  app.add_flag_callback("--no-config",
                        [config] {
                          config->default_str("");
                          config->required(false);
                        },
                        "read no configuration file")
      ->trigger_on_parse()
      ->configurable(false)
      ->excludes(config);
}

void ReplacedOnTheCommandLine(CLI::App& app, const CLI::Option* member,
                              const std::vector<const CLI::Option*>& replacers) {
  if (auto* reader = dynamic_cast<ConfigurationFile*>(app.get_config_formatter().get())) {
    reader->Replace(member, replacers);
  }
}

std::string ConfigurationFileRead(const CLI::App& app) {
  const CLI::Option* config = app.get_config_ptr();
  const ConfigurationFile* reader = Reader(app);
  if (config == nullptr || reader == nullptr || !reader->Read()) {
    return {};
  }
  return NamedFile(*config);
}

std::optional<std::string> ConfigurationLineOf(const CLI::App& app, const CLI::ParseError& error) {
  const ConfigurationFile* reader = Reader(app);
  if (reader == nullptr || !reader->Read()) {
    return std::nullopt;
  }
  // CLI11 names the option first: "NAME: PROBLEM", "NAME requires OTHER".
  const std::string what = error.what();
  const std::optional<std::string> lines = reader->LinesOf(what.substr(0, what.find_first_of(": ")));
  if (!lines) {
    return std::nullopt;
  }
  return ConfigurationFileRead(app) + " " + *lines;
}

std::string UnreadableConfigurationFile(const CLI::App& app) {
  const std::string file = NamedFile(*app.get_config_ptr());
  if (!Exists(file)) {
    return "there is no configuration file " + file;
  }
  return "the configuration file " + file + " cannot be read";
}

FileInUse ConfigurationFileInUse(const std::string& path) {
  return {FileInUse::Use::Input, path, "the configuration file " + path, {}, Error::Kind::Usage};
}
