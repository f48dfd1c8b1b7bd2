#include "app/program_arguments.h"

#include <CLI/CLI.hpp>

#include "app/qt_options.h"
#include "cables/cable_command_line.h"
#include "command_line/command_line_parsing.h"
#include "command_line/report_option.h"
#include "commands/exit_codes.h"
#include "kavro_version.h"

namespace {

constexpr const char* kUsage = "Usage: kavro-upgrade [CABLE OPTIONS] [QT OPTIONS]";
constexpr const char* kDescription =
    "Loads an upgrade file (*.ufw) and programs the KAVRO device, an ATmega103,\n"
    "through the PC's parallel port.";
constexpr const char* kFooter =
    "Qt's own options, such as -platform offscreen, -style fusion or\n"
    "-display HOST:SCREEN, go to Qt.";

// The configuration file's options that are kavro-cli's alone.
const std::vector<std::string> kCliOptions{"quiet", "verbose"};

}  // namespace

ProgramParse ParseProgramArguments(const std::vector<std::string>& arguments, std::ostream& out,
                                   std::ostream& err, const ConfigurationPlaces& places) {
  ProgramArguments parsed;
  std::vector<std::string> ours = arguments;
  parsed.qt_options = TakeQtOptions(ours);
  const std::unique_ptr<CLI::App> app =
      MakeCommandLine("kavro-upgrade", kKavroVersion, kUsage, kDescription);
  app->footer(kFooter);
  AddConfigurationFile(*app, places, kCliOptions);
  AddCableOptions(*app, parsed.cable);
  AddReportOption(*app, parsed.report);
  const ParsedCommandLine result = ParseCommandLine(*app, ours, out);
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
