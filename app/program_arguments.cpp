#include "app/program_arguments.h"

#include "app/qt_options.h"
#include "commands/exit_codes.h"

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
  return {ProgramArguments{std::move(*parse.arguments), std::move(qt_options)}, kExitSuccess};
}
