#include <windows.h>

#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/configuration_file.h"
#include "command_line/error_line.h"
#include "commands/exit_codes.h"
#include "device/exception.h"
#include "device/port_adapter.h"
#include "platform/console.h"
#include "platform/interruption.h"
#include "platform/standard_streams.h"
#include "platform/win32_file.h"
#include "win32/console_or_box.h"
#include "win32/message_pump.h"
#include "win32/win32_forms.h"
#include "win32/win32_message_boxes.h"
#include "window_model/window_arguments.h"
#include "window_model/window_session.h"

namespace {

// Windows gives the toolkit no options of its own.
const WindowHelp kHelp{"Usage: kavro-upgrade [CABLE OPTIONS]", ""};

// What the cable's last use could not do: said once there is nothing left
// to show it over.
void SayEndFailures(const std::ostringstream& failures) {
  SayOnConsoleOrInBox(BoxKind::Error, failures.str());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show_command) {
  HoldClosedStandardStreams();
  // The help, the version and a wrong argument end the program before any
  // window, on the console it was started from or in a box.
  std::ostringstream out;
  std::ostringstream err;
  const WindowArgumentsParse parse =
      ParseWindowArguments(ProgramArguments(0, nullptr), kHelp, out, err, ConfigurationPlacesHere());
  if (!parse.arguments) {
    SayOnConsoleOrInBox(BoxKind::Message, out.str());
    SayOnConsoleOrInBox(BoxKind::Error, err.str());
    return parse.exit_status;
  }
  const WindowArguments& arguments = *parse.arguments;
  std::vector<FileInUse> read;
  if (!arguments.configuration_file.empty()) {
    read.push_back(ConfigurationFileInUse(arguments.configuration_file));
  }
  if (const std::optional<Error> refused =
          WindowSession::RefuseOutputs(arguments.cable, arguments.report, read)) {
    SayOnConsoleOrInBox(BoxKind::Error, ErrorLine("kavro-upgrade", AfterPrefix(Sentence(*refused))));
    return kExitUsageOrFileError;
  }

  const std::string program_name = Utf8Text(ApplicationTitle());
  WindowSession session(arguments.cable, arguments.report);
  std::ostringstream end_failures;
  // Windows ends the process soon after the session's end, maybe in the
  // middle of a command (between two instructions: the window takes
  // messages only there), which must not go on with the cable given back:
  // the target is released, as the command would have left it, the state
  // saved and the trace closed, and the program ends there, as a signal
  // would end it.
  SetSessionEnding([&session, &program_name, &end_failures] {
    ReleaseTarget();
    session.End(program_name, end_failures);
    SayEndFailures(end_failures);
    DieOfInterruption(SIGTERM);
  });
  try {
    CreateForms(instance);
    session.Attach(MainModel());
    ShowMainWindow(show_command);
    MainModel().ShowStartUpBox();
    RunMessageLoop();
  } catch (const Exception& error) {
    ShowException(error);
  }
  DestroyForms();
  session.End(program_name, end_failures);
  SayEndFailures(end_failures);
  return kExitSuccess;
}
