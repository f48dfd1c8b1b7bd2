#include "cable/command_line_parsing.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "cable/help_formatter.h"

namespace {

// CLI11 words a bad value "NAME: PROBLEM"; ours read "NAME PROBLEM".
std::string OptionProblem(const std::string& what) {
  const std::size_t colon = what.find(": ");
  if (colon == std::string::npos) {
    return what;
  }
  return what.substr(0, colon) + " " + what.substr(colon + 2);
}

std::string OptionName(const std::string& what) { return what.substr(0, what.find(':')); }

std::string Problem(const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    return "Choose one cable: --port, --direct-io, --gpio or --simulate";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return OptionName(error.what()) + " needs a value";
  }
  return OptionProblem(error.what());
}

// What is left over after the parse: an option nobody defined, a command
// that does not exist, an argument too many. After `--` nothing is an
// option.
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
    return prefix + "unknown option '" + first + "'";
  }
  if (chosen.empty() && !app.get_subcommands({}).empty()) {
    return "unknown command '" + first + "'";
  }
  return prefix + "unexpected argument '" + first + "'";
}

}  // namespace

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

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description) {
  CLI::App* command = app.add_subcommand(name, description);
  command->set_help_flag();
  command->fallthrough();
  return command;
}

ParsedCommandLine ParseCommandLine(CLI::App& app, const std::vector<std::string>& arguments,
                                   std::ostream& out) {
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return {true, std::nullopt};
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << '\n';
    return {true, std::nullopt};
  } catch (const CLI::ParseError& error) {
    return {false, Error::Usage(Problem(error))};
  }
  if (const std::optional<std::string> leftover = Leftover(app, arguments)) {
    return {false, Error::Usage(*leftover)};
  }
  return {};
}

std::string UsageErrorText(const CLI::App& app, const Error& error) {
  const std::string& program = app.get_name();
  return program + ": " + Sentence(error) + "\nTry '" + program + " --help' for more information.\n";
}
