#include "cli/device_subcommands.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "cli/command_files.h"
#include "cli/copied_output.h"
#include "cli/error_report.h"
#include "cli/flash_file.h"
#include "cli/flash_image_session.h"
#include "cli/terminal_front_end.h"
#include "cli/terminal_panel.h"
#include "command_line/configuration_file.h"
#include "commands/cable_watching_panel.h"
#include "commands/device_command.h"
#include "commands/exit_codes.h"
#include "commands/read_back_commands.h"
#include "commands/run_record.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "device/waits.h"
#include "platform/console.h"
#include "platform/printable.h"

namespace {

using FileUse = TerminalFrontEnd::FileUse;

// What a command takes besides the cable, and what it prints itself.
struct CommandShape {
  FileUse file;
  bool prints_signature;  // its result names the signature bytes already
};

constexpr CommandShape kUpgrade{FileUse::Upgrade, false};
constexpr CommandShape kCompare{FileUse::Compare, false};
constexpr CommandShape kDeviceOnly{FileUse::None, false};
constexpr CommandShape kCheck{FileUse::None, true};
constexpr CommandShape kRead{FileUse::Output, false};

bool Quiet(const CliArguments& arguments) { return arguments.verbosity == Verbosity::Quiet; }

// The work on the device, its result text on `printed`: `panel` for the
// command, `terminal` for the notes around it.
using DeviceWork = std::function<CommandOutcome(CableWatchingPanel& panel, TerminalPanel& terminal,
                                                std::ostream& printed, RunRecord& record)>;
// What a command makes of what the chip gave it, once the command has
// succeeded and the cable failed no access on the way: the Error of what
// could not be done, or nothing.
using KeepResult = std::function<std::optional<Error>(std::ostream& printed)>;

bool WritesStandardOutput(const CliArguments& arguments, const CommandShape& shape) {
  return shape.file == FileUse::Output && arguments.file == kStandardStream;
}

// A command that only reads the chip, and so has nothing of its own for the
// report.
DeviceWork Reading(CommandOutcome (*command)(Panel& panel)) {
  return [command](CableWatchingPanel& panel, TerminalPanel&, std::ostream&, RunRecord&) {
    return command(panel);
  };
}

// The files the command reads and writes, the cable's among them.
std::vector<FileInUse> CommandFiles(const CliArguments& arguments, const CommandShape& shape) {
  std::vector<FileInUse> files;
  if (shape.file == FileUse::Upgrade || shape.file == FileUse::Compare) {
    files.push_back(UpgradeFileInUse(arguments.file));
  } else if (shape.file == FileUse::Output) {
    files.push_back(FlashFileInUse(arguments.file));
  }
  if (!arguments.report.empty()) {
    files.push_back(ReportInUse(arguments.report));
  }
  if (!arguments.configuration_file.empty()) {
    files.push_back(ConfigurationFileInUse(arguments.configuration_file));
  }
  // After the command's own, so that a clash names the report.
  AddCableFiles(files, arguments.cable, true);
  return files;
}

// Runs the command on the cable the options name, once its own checks
// pass: the one run of every front end does the rest, to the report line.
int RunOnDevice(const CliArguments& arguments, const CommandShape& shape, std::ostream& out,
                std::ostream& err, RunEnding& ending, const DeviceWork& work,
                const KeepResult& keep = {}) {
  // Raw bytes would garble a terminal; found before anything is opened.
  if (WritesStandardOutput(arguments, shape) && arguments.format == FlashFormat::RawBytes &&
      OutputStreamIsTerminal()) {
    ReportOurSentence(err, "standard output is a terminal: read - writes raw bytes only to a pipe or "
                           "a file; send it to one, or give --format ihex.");
    return kExitUsageOrFileError;
  }
  const FlashImageSession images;
  if (!images.Allocated()) {
    ReportNoMemory(err);
    return kExitUsageOrFileError;
  }
  // What goes to standard output is the flash alone.
  TerminalFrontEnd front_end(arguments, shape.file, shape.prints_signature,
                             WritesStandardOutput(arguments, shape) ? err : out, err, ending);
  CableOptions options = arguments.cable;
  options.writes_chip = shape.file == FileUse::Upgrade;
  Opening<Cable> cable;
  const DeviceCommand command{
      .program = "kavro-cli",
      .command = CommandName(arguments.command),
      .report = arguments.report,
      .files = CommandFiles(arguments, shape),
      .cable = {.open = [&] {
                  cable = Cable::Open(options);
                  return cable.error;
                },
                .describe = [&] { return DescribeCable(arguments.cable); },
                .take_failure = [&] { return cable.opened->TakePortFailure(); },
                .finish = [&] { return cable.opened->Finish(); }},
      .work = [&](CableWatchingPanel& panel, RunRecord& record) -> std::optional<CommandOutcome> {
        TerminalPanel& terminal = front_end.Terminal();
        terminal.Note("Cable: " + record.cable);
        const CommandOutcome outcome = work(panel, terminal, front_end.Result(), record);
        terminal.Finish();
        return outcome;
      },
      .keep = keep ? [&] { return keep(front_end.Printed()); } : std::function<std::optional<Error>()>()};
  const InstalledSupply supply(options.supply_volts);
  return RunDeviceCommand(command, front_end).value_or(kExitSuccess);
}

void PrintSignature(std::ostream& out) {
  out << SignatureLine() << '\n';
  const auto all = [](std::uint8_t value) {
    return std::all_of(SignatureBytes, SignatureBytes + 3, [value](std::uint8_t b) { return b == value; });
  };
  if (all(0xFF)) {
    out << "Hint: MISO stays high: is a target on the cable, and is the cable wired as the "
           "connection scheme shows?\n";
  } else if (all(0x00)) {
    out << "Hint: MISO stays low: check the wiring, and that the target has a running clock.\n";
  }
}

}  // namespace

int RunUpgradeCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                      RunEnding& ending) {
  const UpgradeOptions upgrade{.verify_written_pages = arguments.verify};
  return RunOnDevice(
      arguments, kUpgrade, out, err, ending,
      [&](CableWatchingPanel& panel, TerminalPanel& terminal, std::ostream& printed, RunRecord& record) {
        const UpgradeReport report = UpgradeDevice(panel, upgrade);
        record.pages_written = report.pages_written;
        if (panel.ResultHeldBack()) {
          return report.outcome;
        }
        terminal.Finish();
        terminal.Note("Pages written: " + std::to_string(report.pages_written) +
                      ", confirmed on the chip: " + std::to_string(report.pages_confirmed));
        if (report.outcome == CommandOutcome::Upgraded) {
          printed << Describe(report.outcome).text << ": " << report.pages_written
                  << (report.pages_written == 1 ? " page" : " pages")
                  << " written, device locked.\n";
        }
        return report.outcome;
      });
}

int RunVerifyCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                     RunEnding& ending) {
  return RunOnDevice(arguments, kCompare, out, err, ending, Reading(VerifyDevice));
}

int RunBlankCheckCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                         RunEnding& ending) {
  return RunOnDevice(arguments, kDeviceOnly, out, err, ending, Reading(BlankCheck));
}

int RunCheckCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                    RunEnding& ending) {
  return RunOnDevice(
      arguments, kCheck, out, err, ending,
      [&](CableWatchingPanel& panel, TerminalPanel&, std::ostream& printed, RunRecord&) {
        const CommandOutcome outcome = CheckDevice(panel);
        if (Quiet(arguments)) {
          return outcome;
        }
        if (SignatureRead()) {
          PrintSignature(printed);
        } else if (outcome == CommandOutcome::DeviceNotFound) {
          printed
              << "Hint: the target did not answer Programming Enable: check that it is powered and "
                 "that the cable is wired as the connection scheme shows.\n";
        }
        return outcome;
      });
}

int RunReadCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err,
                   RunEnding& ending) {
  // The file is written only from a read that the cable carried whole.
  return RunOnDevice(arguments, kRead, out, err, ending, Reading(ReadDevice),
                     [&](std::ostream& printed) -> std::optional<Error> {
                       const bool to_standard_output = arguments.file == kStandardStream;
                       if (to_standard_output) {
                         MakeStandardOutputBinary();
                         WriteFlash(out, arguments.format);
                         // A pipe whose reader went took only part of it:
                         // the run ends with the output's failure, and
                         // nothing says the flash was written.
                         if (!out) {
                           return std::nullopt;
                         }
                       } else if (std::optional<Error> not_written =
                                      WriteFlashFile(arguments.file, arguments.format)) {
                         return not_written;
                       }
                       // Beside the flash on standard output, `printed` is stderr.
                       if (!to_standard_output || !Quiet(arguments)) {
                         printed << Describe(CommandOutcome::FlashRead).text << ": " << FlashSize
                                 << " bytes, written to "
                                 << (to_standard_output ? "standard output" : arguments.file) << " as "
                                 << FlashFormatName(arguments.format) << ".\n";
                       }
                       return std::nullopt;
                     });
}
