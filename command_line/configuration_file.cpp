#include "command_line/configuration_file.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "command_line/command_line_parsing.h"
#include "command_line/completion_words.h"
#include "command_line/configuration_line.h"
#include "command_line/configuration_places.h"
#include "platform/file_folder.h"
#include "platform/input_file.h"

namespace {

constexpr const char* kFileName = "kavro.conf";
// Far more than a file of every option with its comments; /dev/zero or a
// state file named by mistake is refused after this much.
constexpr std::size_t kLargestFile = 256 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// `text` in quotes, cut short where it is longer than a sentence can
// show.
std::string Quoted(const std::string& text) {
  constexpr std::size_t kLongest = 40;
  return "'" + (text.size() > kLongest ? text.substr(0, kLongest) + "..." : text) + "'";
}

// The program's paths are UTF-8; on Windows a plain string would be taken
// in the ANSI code page.
std::filesystem::path FileSystemPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// There in any form: a file, a folder, a link (to nothing, or in a loop),
// or a name behind a folder that may not be searched. Only "no such file"
// is absence.
bool Present(const std::string& path) {
  if (path.empty()) {
    return false;
  }
  std::error_code error;
  try {
    return std::filesystem::symlink_status(FileSystemPath(path), error).type() !=
           std::filesystem::file_type::not_found;
  } catch (const std::exception&) {
    return true;  // a name that is no path here: reading it says why
  }
}

// Why a link cannot be read, in words the errno lacks.
std::string LinkReason(const std::string& path, int error_number) {
  if (error_number == ELOOP) {
    return "it is a loop of symbolic links";
  }
  std::error_code error;
  try {
    const std::filesystem::path file = FileSystemPath(path);
    if (error_number == ENOENT && std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
      const std::u8string target = std::filesystem::read_symlink(file, error).u8string();
      return "it is a symbolic link to " + std::string(target.begin(), target.end()) + ", which is not there";
    }
  } catch (const std::exception&) {
  }
  return {};
}

struct TooLarge {};

// The whole text of the file, without a UTF-8 byte order mark. A folder, a
// device (/dev/zero) and a pipe that nothing writes to are refused at once
// (a pipe that has a writer, <(...), is read); nothing is read past
// kLargestFile.
std::optional<Error> ReadText(const std::string& path, std::string& text) {
  std::optional<Error> error;
  try {
    error = ReadInput(path, std::numeric_limits<std::size_t>::max(), [&text](std::string_view block) {
      if (text.size() + block.size() > kLargestFile) {
        throw TooLarge{};
      }
      text += block;
    });
  } catch (const TooLarge&) {
    return Error{Error::Kind::ReadConfigurationFile, path, 0,
                 "it holds more than " + std::to_string(kLargestFile >> 10) +
                     " KiB, far more than any configuration"};
  }
  if (error) {
    // ReadInput names the upgrade file; the errno and the reason hold here.
    error->kind = Error::Kind::ReadConfigurationFile;
    if (error->reason.empty()) {
      error->reason = LinkReason(path, error->error_number);
    }
    return error;
  }
  if (text.starts_with(kByteOrderMark)) {
    text.erase(0, kByteOrderMark.size());
  }
  return std::nullopt;
}

// A flag's word in the file ("simulate = off"): on, off, or none of these.
std::optional<bool> FlagWord(std::string value) {
  constexpr std::array<std::pair<std::string_view, bool>, 8> kWords{{{"true", true},
                                                                     {"false", false},
                                                                     {"yes", true},
                                                                     {"no", false},
                                                                     {"on", true},
                                                                     {"off", false},
                                                                     {"1", true},
                                                                     {"0", false}}};
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [word, on] : kWords) {
    if (value == word) {
      return on;
    }
  }
  return std::nullopt;
}

// What a line sets: an option and its value ("" as the bare flag), or
// the option off ("wait = false"); no option where the line is left out.
struct Setting {
  const CLI::Option* option = nullptr;
  std::string value = {};
  bool off = false;
};

// The configuration file's reader. CLI11 would open the file itself,
// waiting forever on a FIFO and reading /dev/zero until memory runs out:
// this reads it (Take) and hands the options their values at the point
// where CLI11 would. A line at a time, so that each option keeps the line
// it came from, with checks of its own: only the program's long options,
// no sections, the command line's refusals of empty values and of values
// that are options, and the command line's precedence over whole groups
// of options.
class ConfigurationFile final : public CLI::ConfigBase {
 public:
  ConfigurationFile(CLI::App& app, std::vector<std::string> others)
      : app_(app), others_(others.begin(), others.end()) {}

  // Reads `path` into the options, once a parse: a FileError where it
  // cannot be read (Failure() says why), a ConfigError for a bad line.
  void Take(const std::string& path) {
    if (taken_) {
      return;
    }
    taken_ = true;
    path_ = path;
    std::string text;
    if (std::optional<Error> error = ReadText(path, text)) {
      failure_ = std::move(error);
      throw CLI::FileError(Sentence(*failure_));
    }
    read_ = true;
    std::istringstream input(text);
    for (const CLI::ConfigItem& item : from_config(input)) {
      CLI::Option* option = app_.get_option_no_throw("--" + item.name);
      // As CLI11 gives a file's values; their checks and callbacks run with
      // the command line's.
      if (option->get_expected_min() == 0) {
        option->add_result(option->get_flag_value(item.name, to_flag(item)));
      } else {
        option->add_result(item.inputs);
      }
    }
  }

  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override {
    lines_.clear();
    bad_line_.reset();
    std::vector<CLI::ConfigItem> items;
    std::string line;
    for (int number = 1; std::getline(input, line); ++number) {
      // Not text (a state file named by mistake): a path would end at it.
      if (line.find('\0') != std::string::npos) {
        Refuse(number, "holds a NUL byte, which a text file does not");
      }
      const ConfigurationLine parsed = ParseConfigurationLine(line);
      if (parsed.name.empty() && !parsed.value) {
        continue;
      }
      const Setting setting = Checked(parsed, line, number);
      if (setting.option == nullptr) {
        continue;
      }
      lines_[setting.option->get_name()].push_back(number);
      // A repeated option takes its last value, or all of them, as on
      // the command line: one item with every value, in order. A flag
      // takes one value, its last; one set off is left out.
      const auto same = std::find_if(items.begin(), items.end(),
                                     [&parsed](const CLI::ConfigItem& each) { return each.name == parsed.name; });
      if (setting.off) {
        if (same != items.end()) {
          items.erase(same);
        }
      } else if (same == items.end()) {
        CLI::ConfigItem& item = items.emplace_back();
        item.name = parsed.name;
        item.inputs = {setting.value};
      } else if (setting.option->get_expected_min() == 0) {
        same->inputs = {setting.value};
      } else {
        same->inputs.push_back(setting.value);
      }
    }
    return items;
  }

  void Replace(const CLI::Option* member, const std::vector<const CLI::Option*>& replacers) {
    std::vector<const CLI::Option*>& all = replacers_[member];
    all.insert(all.end(), replacers.begin(), replacers.end());
  }

  bool Read() const { return read_; }
  const std::string& Path() const { return path_; }
  const std::optional<Error>& Failure() const { return failure_; }

  // "line 3", "lines 3, 7": where the options came from, if all came from
  // the file.
  std::optional<std::string> LinesOf(const std::vector<std::string>& option_names) const {
    if (bad_line_) {
      return "line " + std::to_string(*bad_line_);
    }
    std::vector<int> numbers;
    for (const std::string& name : option_names) {
      const auto found = lines_.find(name);
      if (found == lines_.end()) {
        return std::nullopt;
      }
      numbers.insert(numbers.end(), found->second.begin(), found->second.end());
    }
    if (numbers.empty()) {
      return std::nullopt;
    }
    std::sort(numbers.begin(), numbers.end());
    std::string lines = numbers.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      lines += (i > 0 ? ", " : "") + std::to_string(numbers[i]);
    }
    return lines;
  }

 private:
  [[noreturn]] void Refuse(int number, const std::string& problem) const {
    bad_line_ = number;
    throw CLI::ConfigError(problem);
  }

  // What the line sets; no option where the line is left out.
  Setting Checked(const ConfigurationLine& parsed, const std::string& line, int number) const {
    const std::string whole = CLI::detail::trim_copy(line);
    if ((whole.front() == '[' && whole.back() == ']') || parsed.name.find('.') != std::string::npos) {
      Refuse(number, "the file takes the program's options alone, not " + Quoted(whole));
    }
    if (others_.contains(parsed.name)) {
      return {};
    }
    const CLI::Option* option = app_.get_option_no_throw("--" + parsed.name);
    if (option == nullptr || option->get_lnames().empty()) {
      Refuse(number, "unknown option " + Quoted(parsed.name));
    }
    const std::string name = "--" + parsed.name;
    if (!option->get_configurable()) {
      Refuse(number, name + ": cannot be set in a configuration file");
    }
    if (!parsed.problem.empty()) {
      Refuse(number, name + ": " + parsed.problem);
    }
    const bool takes_value = std::min(option->get_type_size_min(), option->get_items_expected_min()) > 0;
    Setting setting{Replaced(option) ? nullptr : option};
    if (!parsed.value) {
      if (takes_value) {
        Refuse(number, name + ": needs a value");
      }
      return setting;  // as the bare flag on the command line
    }
    const std::string& value = *parsed.value;
    if (value.empty()) {
      Refuse(number, name + ": needs a value after '='");
    }
    if (value == "--" || OurOption(app_, value) != nullptr) {
      Refuse(number, name + ": needs a value, not the option " + Quoted(value));
    }
    if (!takes_value && option->get_fnames().empty()) {
      const std::optional<bool> on = AnyFlagWord(value);
      if (!on) {
        Refuse(number, name + ": takes true or false, not " + Quoted(value));
      }
      setting.off = !*on;
      return setting;
    }
    // An option whose value may be left out (simulate, ftdi) takes the
    // flag's words as the flag; a value in quotes is a value all the same.
    if (!takes_value && !parsed.quoted) {
      if (const std::optional<bool> on = FlagWord(value)) {
        setting.off = !*on;
        return setting;
      }
    }
    setting.value = ValueNamesAFile(*option) ? FromFolderOf(path_, value) : value;
    return setting;
  }

  // Ours, or one CLI11 takes besides them: enable, disable, +, -, t, f, a
  // number.
  static std::optional<bool> AnyFlagWord(const std::string& value) {
    if (const std::optional<bool> on = FlagWord(value)) {
      return on;
    }
    try {
      return CLI::detail::to_flag_value(value) > 0;
    } catch (const std::out_of_range&) {
      return value.front() != '-';
    } catch (const std::invalid_argument&) {
      return std::nullopt;
    }
  }

  // Given on the command line, or replaced by what is: the file is read
  // after the command line, so the counts are the command line's.
  bool Replaced(const CLI::Option* option) const {
    if (option->count() > 0) {
      return true;
    }
    const auto found = replacers_.find(option);
    return found != replacers_.end() &&
           std::any_of(found->second.begin(), found->second.end(),
                       [](const CLI::Option* replacer) { return replacer->count() > 0; });
  }

  CLI::App& app_;
  std::set<std::string> others_;
  std::map<const CLI::Option*, std::vector<const CLI::Option*>> replacers_;
  bool taken_ = false;
  bool read_ = false;
  std::string path_;
  std::optional<Error> failure_;
  mutable std::map<std::string, std::vector<int>> lines_;
  mutable std::optional<int> bad_line_;
};

ConfigurationFile* Reader(const CLI::App& app) {
  return dynamic_cast<ConfigurationFile*>(app.get_config_formatter().get());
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

ConfigurationPlaces WindowsConfigurationPlacesFor(const std::optional<std::string>& app_data,
                                                  const std::optional<std::string>& program_data) {
  const auto in = [](const std::optional<std::string>& folder) {
    return folder && !folder->empty() ? *folder + "\\kavro-upgrade\\" + kFileName : std::string();
  };
  return {in(app_data), in(program_data)};
}

void AddConfigurationFile(CLI::App& app, const ConfigurationPlaces& places,
                          const std::vector<std::string>& other_programs_options) {
  auto reader = std::make_shared<ConfigurationFile>(app, other_programs_options);
  app.config_formatter(reader);
  // A file there in any form is the one read, and one that cannot be read
  // is an error, never a fall-back to the next or to none.
  const std::string found = Present(places.user_file)     ? places.user_file
                            : Present(places.system_file) ? places.system_file
                                                          : std::string();
  CLI::Option* config = app.set_config("--config", found,
                                       std::string("read the options from FILE, not from\n") +
                                           ConfigurationPlacesInHelp());
  // CLI11 asks for the file's name where it would open it: the reader
  // reads it there (the last one given, as of any option), and leaves
  // CLI11 no name to open.
  config->transform(CLI::Validator(
      [reader = reader.get(), config](std::string& path) {
        // Only a --config "" given comes here empty: a default is a path.
        if (path.empty()) {
          return std::string("needs a value");
        }
        if (config->results().empty() || config->results().back() == path) {
          reader->Take(path);
        }
        path.clear();
        return std::string();
      },
      ""));
  NamesAFile(config->option_text("FILE"));
  app.add_flag_callback("--no-config", [config] { config->default_str(""); }, "read no configuration file")
      ->trigger_on_parse()
      ->configurable(false)
      ->excludes(config);
}

void ReplacedOnTheCommandLine(CLI::App& app, const CLI::Option* member,
                              const std::vector<const CLI::Option*>& replacers) {
  if (ConfigurationFile* reader = Reader(app)) {
    reader->Replace(member, replacers);
  }
}

std::string ConfigurationFileRead(const CLI::App& app) {
  const ConfigurationFile* reader = Reader(app);
  return reader != nullptr && reader->Read() ? reader->Path() : std::string();
}

std::optional<std::string> ConfigurationLineOf(const CLI::App& app, const CLI::ParseError& error) {
  // CLI11 names the option first: "NAME: PROBLEM", "NAME requires OTHER".
  const std::string what = error.what();
  return ConfigurationLinesOf(app, {what.substr(0, what.find_first_of(": "))});
}

std::optional<std::string> ConfigurationLinesOf(const CLI::App& app, const std::vector<std::string>& option_names) {
  const ConfigurationFile* reader = Reader(app);
  if (reader == nullptr || !reader->Read()) {
    return std::nullopt;
  }
  const std::optional<std::string> lines = reader->LinesOf(option_names);
  if (!lines) {
    return std::nullopt;
  }
  return reader->Path() + " " + *lines;
}

Error UnreadableConfigurationFile(const CLI::App& app) {
  const ConfigurationFile* reader = Reader(app);
  if (reader != nullptr && reader->Failure()) {
    return *reader->Failure();
  }
  return {Error::Kind::ReadConfigurationFile, reader != nullptr ? reader->Path() : std::string(), 0, {}};
}

FileInUse ConfigurationFileInUse(const std::string& path) {
  return {FileInUse::Use::Input, path, "the configuration file " + path, {}, Error::Kind::Usage};
}
