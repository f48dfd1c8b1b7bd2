#include "app/program_arguments.h"

#include "app/qt_options.h"
#include "commands/exit_codes.h"
#include "window_model/window_arguments.h"

namespace {

const WindowHelp kHelp{
    "Usage: kavro-upgrade [CABLE OPTIONS] [QT OPTIONS]",
    "Qt's own options, such as -platform offscreen, -style fusion or\n"
    "-display HOST:SCREEN, go to Qt."};

}  // namespace

ProgramParse ParseProgramArguments(const std::vector<std::string>& arguments, std::ostream& out,
                                   std::ostream& err, const ConfigurationPlaces& places) {
  std::vector<std::string> ours = arguments;
  std::vector<std::string> qt_options = TakeQtOptions(ours);
  WindowArgumentsParse parse = ParseWindowArguments(ours, kHelp, out, err, places);
  if (!parse.arguments) {
    return {std::nullopt, parse.exit_status};
  }
  WindowArguments& window = *parse.arguments;
  return {ProgramArguments{std::move(window.cable), std::move(window.report),
                           std::move(window.configuration_file), std::move(qt_options)},
          kExitSuccess};
}
