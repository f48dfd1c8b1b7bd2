#include "window_model/window_arguments.h"

#include <CLI/CLI.hpp>

#include "cables/cable_command_line.h"
#include "command_line/command_line_parsing.h"
#include "command_line/report_option.h"
#include "commands/exit_codes.h"
#include "kavro_version.h"

namespace {

constexpr const char* kDescription =
    "Loads an upgrade file (*.ufw) and programs the KAVRO device, an ATmega103,\n"
    "through the PC's parallel port.";

// The configuration file's options that are kavro-cli's alone.
const std::vector<std::string> kCliOptions{"quiet", "verbose"};

}  // namespace

WindowArgumentsParse ParseWindowArguments(const std::vector<std::string>& arguments, const WindowHelp& help,
                                          std::ostream& out, std::ostream& err,
                                          const ConfigurationPlaces& places) {
  WindowArguments parsed;
  const std::unique_ptr<CLI::App> app =
      MakeCommandLine("kavro-upgrade", kKavroVersion, help.usage, kDescription);
  if (!help.footer.empty()) {
    app->footer(help.footer);
  }
  AddConfigurationFile(*app, places, kCliOptions);
  AddCableOptions(*app, parsed.cable);
  AddReportOption(*app, parsed.report);
  const ParsedCommandLine result = ParseCommandLine(*app, arguments, out);
  if (result.shown) {
    return {std::nullopt, kExitSuccess};
  }
  if (result.problem) {
    err << UsageErrorText(*app, *result.problem);
    return {std::nullopt, kExitUsageOrFileError};
  }
  parsed.configuration_file = result.configuration_file;
  return {parsed, kExitSuccess};
}
