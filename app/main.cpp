#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/exception_report.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "cable/cable.h"
#include "device/exception.h"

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
  // The help needs no display, so it comes before the application object.
  if (ParseProgramArguments(ArgumentsAfterProgramName(argc, argv)).help) {
    std::cout << UsageText(program_name);
    return 0;
  }
  Application application(argc, argv);
  const ProgramArguments arguments =
      ParseProgramArguments(ArgumentsAfterProgramName(QApplication::arguments()));
  if (!arguments.error.empty()) {
    std::cerr << program_name << ": " << arguments.error << "\n\n" << UsageText(program_name);
    return 2;
  }

  // The port is in place before the main window's creation releases the
  // target lines.
  const std::unique_ptr<Cable> cable = Cable::Open(arguments.cable);
  try {
    CreateForms();
    glavna->SetPortError(cable->Error());
    glavna->show();
    if (!cable->Usable()) {
      ShowMessage(QString::fromStdString(cable->Error()));
    }
    Application::exec();
  } catch (const Exception& error) {
    ShowException(error);
  }
  DestroyForms();

  if (const std::string error = cable->SaveState(); !error.empty()) {
    std::cerr << program_name << ": " << error << '\n';
  }
  return 0;
}
