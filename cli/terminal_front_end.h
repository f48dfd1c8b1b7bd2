#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "cli/cli_command_line.h"
#include "cli/copied_output.h"
#include "cli/run_ending.h"
#include "cli/terminal_panel.h"
#include "commands/device_command.h"

// kavro-cli's side of a device command: the work's progress and outcomes
// on the terminal panel, its result text on `printed` (kept for the
// report), the run's errors on `err`, the ending as `ending` decides it.
class TerminalFrontEnd final : public DeviceCommandFrontEnd {
 public:
  // What the command does with FILE before it reaches the device.
  enum class FileUse {
    None,     // takes none
    Upgrade,  // loads it, and refuses one with nothing to program or a wrong checksum
    Compare,  // loads it, and only warns about a wrong checksum
    Output,   // writes the flash to it
  };
  // `names_signature`: the result the work prints names the signature
  // bytes already, so no note adds them.
  TerminalFrontEnd(const CliArguments& arguments, FileUse file_use, bool names_signature,
                   std::ostream& printed, std::ostream& err, RunEnding& ending);

  // The panel of the run, made when the work first shows on it.
  TerminalPanel& Terminal();
  // Where the work puts its result text: printed once the work has ended,
  // unless the cable failed under it.
  std::ostream& Result() { return result_; }
  // What the run prints beside the result, kept for the report.
  std::ostream& Printed() { return printed_; }

  std::optional<int> TakeUpgradeFile(RunRecord& record) override;
  Panel& Shown() override { return Terminal(); }
  std::map<Panel::Phase, std::uint64_t> EndShown(const RunRecord& record) override;
  void ShowCableUnusable(const Error& error) override;
  void ShowError(const Error& error) override;
  int EndingStatus(int status, const RunRecord& record) override;
  std::string Message(const RunRecord& record) override;
  void WaitingForReport() override;
  void ReportWritten() override { ending_.Keep(exit_); }

 private:
  const CliArguments& arguments_;
  FileUse file_use_;
  bool names_signature_;
  CopiedOutput printed_;
  std::ostream& err_;
  RunEnding& ending_;
  std::ostringstream result_;
  std::optional<TerminalPanel> terminal_;
  RunEnding::Exit exit_{0, 0};
};

// "Signature read from the chip: 1E 01 01"
std::string SignatureLine();
