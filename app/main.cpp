#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/exception_report.h"
#include "app/forms.h"
#include "app/interruption_watch.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "cable/cable.h"
#include "commands/exit_codes.h"
#include "device/exception.h"
#include "device/io/interruption.h"
#include "kavro_version.h"

namespace {

std::vector<std::string> ArgumentsAfterProgramName(int argc, char* argv[]) {
  return {argv + std::min(argc, 1), argv + argc};
}

std::vector<std::string> ArgumentsAfterProgramName(const QStringList& arguments) {
  std::vector<std::string> args;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    args.push_back(arguments[i].toStdString());
  }
  return args;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string program_name = argc > 0 ? QFileInfo(argv[0]).fileName().toStdString() : "";
  // The help and the version need no display, so they come before the
  // application object.
  const ProgramArguments early = ParseProgramArguments(ArgumentsAfterProgramName(argc, argv));
  if (early.help) {
    std::cout << UsageText(program_name);
    return kExitSuccess;
  }
  if (early.version) {
    std::cout << program_name << " " << kKavroVersion << "\n";
    return kExitSuccess;
  }
  CatchInterruptions();
  Application application(argc, argv);
  QApplication::setApplicationVersion(QString::fromUtf8(kKavroVersion));
  const ProgramArguments arguments =
      ParseProgramArguments(ArgumentsAfterProgramName(QApplication::arguments()));
  if (arguments.error) {
    std::cerr << program_name << ": " << Sentence(*arguments.error) << "\n\n"
              << UsageText(program_name);
    return kExitUsageOrFileError;
  }

  // The port is in place before the main window's creation releases the
  // target lines.
  const Opening<Cable> cable = Cable::Open(arguments.cable);
  const InterruptionWatch watch;
  try {
    CreateForms();
    glavna->SetCableError(cable.error);
    glavna->show();
    if (cable.error) {
      ShowCableUnusable(*cable.error);
    }
    Application::exec();
  } catch (const Exception& error) {
    ShowException(error);
  }
  DestroyForms();

  if (cable.opened) {
    for (const std::optional<Error>& error :
         {cable.opened->SaveState(), cable.opened->CloseTrace()}) {
      if (error) {
        std::cerr << program_name << ": " << Sentence(*error) << '\n';
      }
    }
  }
  if (const int signal_number = InterruptingSignal()) {
    DieOfInterruption(signal_number);
  }
  return 0;
}
