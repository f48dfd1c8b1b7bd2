#include "window_model/window_session.h"

#include <utility>

#include "cables/cable_command_line.h"
#include "commands/run_record.h"
#include "platform/interruption.h"
#include "window_model/cable_release.h"

std::optional<Error> WindowSession::RefuseOutputs(const CableOptions& cable, const std::string& report,
                                                  const std::vector<FileInUse>& read) {
  std::vector<FileInUse> files = CableFiles(cable);
  if (!report.empty()) {
    files.insert(files.begin(), ReportInUse(report));
  }
  files.insert(files.end(), read.begin(), read.end());
  return ::RefuseOutputs(files);
}

WindowSession::WindowSession(const CableOptions& cable, std::string report)
    : options_(cable), report_(std::move(report)), cable_(Cable::Open(cable)),
      supply_(cable.supply_volts) {}

void WindowSession::Attach(WindowModel& model) {
  model.SetCableError(cable_.error);
  model.SetReport(report_, DescribeCable(options_));
  model.ShowCableInCaption(CableCaption(options_));
  if (cable_.opened) {
    model.SetCableFailures([this] { return cable_.opened->TakePortFailure(); });
  }
}

void WindowSession::End(const std::string& program_name, std::ostream& err) {
  GiveBackCable(cable_.opened, program_name, err);
  if (const int signal_number = InterruptingSignal()) {
    DieOfInterruption(signal_number);
  }
}
