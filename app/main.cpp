#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/exception_report.h"
#include "app/forms.h"
#include "app/interruption_watch.h"
#include "app/main_window.h"
#include "app/program_arguments.h"
#include "app/window_platform.h"
#include "command_line/configuration_file.h"
#include "command_line/error_line.h"
#include "commands/exit_codes.h"
#include "device/exception.h"
#include "kavro_version.h"
#include "platform/descriptor_output.h"
#include "platform/file_descriptor.h"
#include "platform/interruption.h"
#include "platform/standard_streams.h"
#include "window_model/window_session.h"

int main(int argc, char* argv[]) {
  HoldClosedStandardStreams();
  // The help, the version and a wrong argument need no display, so the
  // command line is read before the application object exists. A help
  // that standard output did not take is no success.
  DescriptorOutput standard_output(kStandardOutput);
  std::ostream out(&standard_output);
  const ProgramParse parse = ParseProgramArguments({argv + std::min(argc, 1), argv + argc}, out, std::cerr,
                                                  ConfigurationPlacesHere());
  if (!parse.arguments) {
    if (const std::optional<Error> failed = standard_output.Finish()) {
      std::cerr << ErrorLine("kavro-upgrade", AfterPrefix(Sentence(*failed)));
      return kExitUsageOrFileError;
    }
    return parse.exit_status;
  }
  const ProgramArguments& arguments = *parse.arguments;
  std::vector<FileInUse> read;
  if (!arguments.configuration_file.empty()) {
    read.push_back(ConfigurationFileInUse(arguments.configuration_file));
  }
  if (const std::optional<Error> refused =
          WindowSession::RefuseOutputs(arguments.cable, arguments.report, read)) {
    std::cerr << ErrorLine("kavro-upgrade", AfterPrefix(Sentence(*refused)));
    return kExitUsageOrFileError;
  }
  // Without a display Qt would abort the program: say so instead.
  if (const std::optional<Error> error =
          MissingDisplay(arguments.qt_options, CurrentDisplayVariables())) {
    ReportNoWindow(*error);
    return kExitUsageOrFileError;
  }

  // Qt sees its own options alone; it keeps the pointers for the whole run.
  std::vector<std::string> qt_arguments{argc > 0 ? argv[0] : "kavro-upgrade"};
  qt_arguments.insert(qt_arguments.end(), arguments.qt_options.begin(), arguments.qt_options.end());
  std::vector<char*> qt_argv;
  for (std::string& argument : qt_arguments) {
    qt_argv.push_back(argument.data());
  }
  qt_argv.push_back(nullptr);
  int qt_argc = static_cast<int>(qt_arguments.size());
  CatchInterruptions();
  // A platform that fails to start all the same ends the program with the
  // reason, not with Qt's abort; only while the application object is made.
  std::optional<PlatformStartWatch> start_watch(std::in_place);
  Application application(qt_argc, qt_argv.data());
  start_watch.reset();
  QApplication::setApplicationVersion(QString::fromUtf8(kKavroVersion));
  const std::string program_name = std::filesystem::path(qt_arguments.front()).filename().string();

  WindowSession session(arguments.cable, arguments.report);
  const InterruptionWatch watch;
  try {
    CreateForms();
    session.Attach(glavna->Model());
    glavna->show();
    glavna->Model().ShowStartUpBox();
    Application::exec();
  } catch (const Exception& error) {
    ShowException(error);
  }
  DestroyForms();
  session.End(program_name, std::cerr);
  return 0;
}
