#include "command_line/command_line_parsing.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <iterator>
#include <memory>

#include "command_line/configuration_file.h"
#include "command_line/error_line.h"
#include "command_line/help_formatter.h"

namespace {

constexpr const char* kHelpCommand = "help";

// CLI11 words a bad value "NAME: PROBLEM"; ours read "NAME PROBLEM". A
// sentence of ours that starts with no name keeps its text whole, ": "
// in a quoted line of the file included.
std::string OptionProblem(const std::string& what) {
  const std::size_t colon = what.find(": ");
  if (colon == std::string::npos || what.find_first_of(" '") < colon) {
    return what;
  }
  return what.substr(0, colon) + " " + what.substr(colon + 2);
}

std::string OptionName(const std::string& what) { return what.substr(0, what.find(':')); }

std::string Problem(const CLI::ParseError& error) {
  // Options that exclude each other say themselves which to choose.
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    return error.what();
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return OptionName(error.what()) + " needs a value";
  }
  return OptionProblem(error.what());
}

// An option that takes its value only after '=' (its help shows
// "--simulate[=STATE]"), given bare: the argument after it is no value of
// it.
const CLI::Option* BareValueAfterEquals(const CLI::App& app, const std::string& argument) {
  const CLI::Option* option = OurOption(app, argument);
  if (option == nullptr || argument.find('=') != std::string::npos ||
      !option->get_option_text().starts_with("[=")) {
    return nullptr;
  }
  return option;
}

// "--simulate takes its state file after '=': --simulate=chip.bin": what
// the option takes, as its help names it ("[=STATE]"), and a file where
// NamesAFile marked it as one.
std::string ValueGivenApart(const CLI::Option& option, const std::string& name, const std::string& value) {
  const std::string text = option.get_option_text();
  std::string what = text.substr(2, text.size() - 3);
  std::transform(what.begin(), what.end(), what.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (option.get_type_name() == "FILE") {
    what += " file";
  }
  return name + " takes its " + what + " after '=': " + name + "=" + value;
}

// A value that came apart from an option that takes it only after '=', in
// place of "unexpected argument": the argument left over, or else one
// that the command took as its own (`upgrade --simulate chip.bin fw.ufw`
// gives chip.bin to upgrade and leaves fw.ufw over). Only once a command
// has been chosen (or where there are none): before one, the argument may
// as well be a command mistyped.
std::optional<std::string> ValueApart(const CLI::App& app, const std::vector<std::string>& arguments,
                                      const std::string& left) {
  if (app.get_subcommands().empty() && !app.get_subcommands({}).empty()) {
    return std::nullopt;
  }
  const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
  const auto apart = [&](const auto& is_value) -> std::optional<std::string> {
    for (auto argument = arguments.begin(); argument != options_end; ++argument) {
      if (argument == arguments.begin() || !is_value(*argument)) {
        continue;
      }
      if (const CLI::Option* option = BareValueAfterEquals(app, *std::prev(argument))) {
        return ValueGivenApart(*option, *std::prev(argument), *argument);
      }
    }
    return std::nullopt;
  };
  if (const std::optional<std::string> value = apart([&left](const std::string& each) { return each == left; })) {
    return value;
  }
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  return apart([&commands](const std::string& each) {
    return !each.starts_with("-") &&
           std::none_of(commands.begin(), commands.end(), [&each](const CLI::App* command) {
             return command->check_name(each);
           });
  });
}

// What is left over after the parse: an option nobody defined, or one of
// the command given before the command, a command that does not exist, an
// argument too many. After `--` nothing is an option.
std::optional<std::string> Leftover(const CLI::App& app, const std::vector<std::string>& arguments) {
  std::vector<std::string> left = app.remaining(true);
  std::erase(left, "--");
  if (left.empty()) {
    return std::nullopt;
  }
  const std::string& first = left.front();
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  const std::string prefix = chosen.empty() ? "" : chosen.front()->get_name() + ": ";
  const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
  if (first.size() > 1 && first[0] == '-' && std::find(arguments.begin(), options_end, first) != options_end) {
    // The command's own options are parsed only after it.
    const std::string name = first.substr(0, first.find('='));
    if (!chosen.empty() && chosen.front()->get_option_no_throw(name) != nullptr) {
      return name + " belongs to " + chosen.front()->get_name() + " and goes after it";
    }
    return prefix + "unknown option '" + first + "'";
  }
  if (const std::optional<std::string> apart = ValueApart(app, arguments, first)) {
    return apart;
  }
  if (chosen.empty() && !app.get_subcommands({}).empty()) {
    return "unknown command '" + first + "'";
  }
  return prefix + "unexpected argument '" + first + "'";
}

bool TakesValue(const CLI::Option* option) {
  return std::min(option->get_type_size_min(), option->get_items_expected_min()) > 0;
}

// CLI11 ends a command at `--` once the command's arguments are filled,
// and gives what follows to the program's options (`check -- --simulate`
// would simulate). After `--` nothing is an option: each argument there
// must be one that the command took as its own.
std::optional<std::string> OptionAfterTheEnd(const CLI::App& app, const std::vector<std::string>& arguments) {
  const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  if (options_end == arguments.end() || chosen.empty()) {
    return std::nullopt;
  }
  std::vector<std::string> taken;
  for (const CLI::Option* argument :
       chosen.front()->get_options([](const CLI::Option* option) { return option->get_positional(); })) {
    taken.insert(taken.end(), argument->results().begin(), argument->results().end());
  }
  for (auto argument = std::next(options_end); argument != arguments.end(); ++argument) {
    const auto found = std::find(taken.begin(), taken.end(), *argument);
    if (found == taken.end()) {
      return chosen.front()->get_name() + ": unexpected argument '" + *argument + "'";
    }
    taken.erase(found);
  }
  return std::nullopt;
}

// A word CLI11 takes as a flag's true or false: true, off, 1, ...
bool FlagValue(const std::string& value) {
  try {
    CLI::detail::to_flag_value(value);
    return true;
  } catch (const std::out_of_range&) {
    return true;  // a number too large, true all the same
  } catch (const std::invalid_argument&) {
    return false;
  }
}

// CLI11 reads --NAME= as --NAME, and gives an option that takes a value the
// next argument whatever it is: a slip would name a file after the option
// meant to follow and run without it. Before `--`, an option of ours given
// '=' needs a value after it, and the argument after one that takes its
// value apart may be neither `--` nor an option of ours (--NAME=VALUE gives
// any value).
std::optional<std::string> MissingValue(const CLI::App& app, const std::vector<std::string>& arguments) {
  const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
  for (auto argument = arguments.begin(); argument != options_end; ++argument) {
    // -q=1: CLI11 would take -q and leave "-=1" over.
    if (argument->size() > 2 && (*argument)[0] == '-' && (*argument)[2] == '=' &&
        OurOption(app, argument->substr(0, 2)) != nullptr) {
      return argument->substr(0, 2) + " takes no value, not '" + argument->substr(3) + "'";
    }
    const CLI::Option* option = OurOption(app, *argument);
    if (option == nullptr) {
      continue;
    }
    const std::size_t equals = argument->find('=');
    if (equals != std::string::npos) {
      if (equals + 1 == argument->size()) {
        return argument->substr(0, equals) + " needs a value after '='";
      }
      // A flag's value is a word CLI11 takes as true or false, not
      // "could not convert"; --simulate[=STATE] takes any.
      const std::string value = argument->substr(equals + 1);
      if (option->get_items_expected_max() == 0 && !option->get_option_text().starts_with("[=") &&
          !FlagValue(value)) {
        return argument->substr(0, equals) + " takes true or false, not '" + value + "'";
      }
      continue;
    }
    const auto next = std::next(argument);
    if (!TakesValue(option) || next == arguments.end()) {
      continue;
    }
    if (*next == "--") {
      return *argument + " needs a value before '--'";
    }
    if (OurOption(app, *next) != nullptr) {
      return *argument + " needs a value, not the option '" + *next + "'";
    }
  }
  return std::nullopt;
}

const CLI::App* CommandNamed(const CLI::App& app, const std::string& name) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == name) {
      return command;
    }
  }
  return nullptr;
}

// What -h, --help, --version or `help [COMMAND]` ask for, found before the
// parse, so that neither a bad value nor the configuration file stands in
// their way: the version, or the help of the command the line names (the
// first word that names one and is no option's value), else the program's.
std::optional<std::string> AskedToShow(const CLI::App& app, const std::vector<std::string>& arguments) {
  const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
  const CLI::App* command = nullptr;
  std::optional<std::string> help_word;  // the COMMAND of `help COMMAND`
  bool help = false;
  bool version = false;
  for (auto argument = arguments.begin(); argument != options_end; ++argument) {
    if (const CLI::Option* option = OurOption(app, *argument)) {
      help = help || option == app.get_help_ptr();
      version = version || option == app.get_version_ptr();
      const bool value_apart = argument->find('=') == std::string::npos && TakesValue(option);
      if (value_apart && std::next(argument) != options_end) {
        ++argument;
      }
    } else if (command == nullptr) {
      command = CommandNamed(app, *argument);
    } else if (command->get_name() == kHelpCommand && !help_word) {
      help_word = *argument;
    }
  }
  if (version) {
    return app.version() + "\n";
  }
  if (!help && command != nullptr && command->get_name() == kHelpCommand) {
    if (!help_word) {
      return app.help();
    }
    // An unknown COMMAND is the parse's usage error.
    command = CommandNamed(app, *help_word);
    help = command != nullptr;
  }
  if (!help) {
    return std::nullopt;
  }
  return command != nullptr ? command->help() : app.help();
}

}  // namespace

const CLI::Option* OurOption(const CLI::App& app, const std::string& argument) {
  const bool long_form = argument.starts_with("--");
  if (!long_form && (argument.size() != 2 || argument[0] != '-')) {
    return nullptr;
  }
  const std::string name = long_form ? argument.substr(0, argument.find('=')) : argument;
  std::vector<const CLI::App*> apps = app.get_subcommands({});
  apps.push_back(&app);
  for (const CLI::App* each : apps) {
    if (const CLI::Option* option = each->get_option_no_throw(name)) {
      return option;
    }
  }
  return nullptr;
}

std::unique_ptr<CLI::App> MakeCommandLine(const std::string& program, const std::string& version,
                                          const std::string& usage, const std::string& description) {
  auto app = std::make_unique<CLI::App>(description, program);
  app->formatter(std::make_shared<HelpFormatter>(usage));
  app->set_help_flag("-h,--help", "show this help");
  app->set_version_flag("--version", program + " " + version, "show the version");
  app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app->allow_extras();
  app->require_subcommand(0, 1);
  return app;
}

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                     const std::string& example) {
  CLI::App* command = app.add_subcommand(name, description);
  command->set_help_flag();
  command->fallthrough();
  // In place of the program's footer, which a command would inherit.
  command->footer("Example: " + example);
  return command;
}

void AddHelpCommand(CLI::App& app, std::ostream& out, const std::string& example) {
  CLI::App* help = AddCommand(app, kHelpCommand, "Shows the help of COMMAND, or this help without one.", example);
  const auto name = std::make_shared<std::string>();
  help->add_option("COMMAND", *name, "the command");
  help->callback([&app, &out, name] {
    if (name->empty()) {
      // Not app.help(), which would give the help of the command chosen: this one.
      out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
      throw CLI::Success();
    }
    for (const CLI::App* command : app.get_subcommands({})) {
      if (command->get_name() == *name) {
        out << command->help();
        throw CLI::Success();
      }
    }
    throw CLI::ParseError("unknown command '" + *name + "'", CLI::ExitCodes::ExtrasError);
  });
}

ParsedCommandLine ParseCommandLine(CLI::App& app, const std::vector<std::string>& arguments,
                                   std::ostream& out) {
  if (const std::optional<std::string> missing = MissingValue(app, arguments)) {
    return {false, Error::Usage(*missing)};
  }
  if (const std::optional<std::string> shown = AskedToShow(app, arguments)) {
    out << *shown;
    return {true, std::nullopt};
  }
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CLI11 gives the help of the command chosen, if any.
    out << app.help();
    return {true, std::nullopt};
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return {true, std::nullopt};
  } catch (const CLI::Success&) {
    // An option that wrote what it shows itself.
    return {true, std::nullopt};
  } catch (const CLI::FileError&) {
    // The configuration file is the one file read during the parse.
    return {false, UnreadableConfigurationFile(app)};
  } catch (const CLI::ParseError& error) {
    const std::optional<std::string> line = ConfigurationLineOf(app, error);
    return {false, Error::Usage((line ? *line + ": " : "") + Problem(error))};
  }
  if (const std::optional<std::string> leftover = Leftover(app, arguments)) {
    return {false, Error::Usage(*leftover)};
  }
  if (const std::optional<std::string> option = OptionAfterTheEnd(app, arguments)) {
    return {false, Error::Usage(*option)};
  }
  return {false, std::nullopt, ConfigurationFileRead(app)};
}

std::string UsageErrorText(const CLI::App& app, const Error& error) {
  const std::string& program = app.get_name();
  return ErrorLine(program, AfterPrefix(Sentence(error))) + "Try '" + program +
         " --help' for more information.\n";
}
