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
#include "cli/terminal_panel.h"
#include "command_line/configuration_file.h"
#include "commands/cable_watching_panel.h"
#include "commands/device_run.h"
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

// What a command does with FILE before it reaches the device.
enum class FileUse {
  None,     // takes none
  Upgrade,  // loads it, and refuses one with nothing to program or a wrong checksum
  Compare,  // loads it, and only warns about a wrong checksum
  Output,   // writes the flash to it
};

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

int ExitStatus(CommandOutcome outcome) { return Describe(outcome).exit_code; }

bool Quiet(const CliArguments& arguments) { return arguments.verbosity == Verbosity::Quiet; }

std::string SignatureLine() {
  char text[64];
  std::snprintf(text, sizeof text, "Signature read from the chip: %02X %02X %02X", SignatureBytes[0],
                SignatureBytes[1], SignatureBytes[2]);
  return text;
}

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

// Loads FILE as the command wants it and notes it in the record; false,
// with the reason on `err` and as the record's message, when nothing may
// reach the device.
bool LoadFile(const CliArguments& arguments, FileUse use, std::ostream& err, RunRecord& record) {
  ReadNotes notes;
  CopiedOutput load_errors(err);
  const bool loaded = LoadUpgradeFile(arguments.file, notes, load_errors) == LoadResult::Loaded;
  NoteUpgradeFile(record, arguments.file, loaded);
  if (!loaded) {
    record.message = load_errors.Copy();
    return false;
  }
  if (notes.checksum_faults > 0 && use == FileUse::Upgrade && !arguments.ignore_checksums) {
    record.message = ChecksumFaultLine(arguments.file, notes) +
                     ". Nothing was sent to the device: fix the file, or give --ignore-checksums "
                     "to program it as it stands.";
    ReportAsGiven(err, record.message);
    return false;
  }
  if (notes.checksum_faults > 0 && !Quiet(arguments)) {
    ReportAsGiven(err, ChecksumFaultLine(arguments.file, notes) + " (warning)");
  }
  return true;
}

// The files the command reads and writes besides the cable's.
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
  return files;
}

// Loads the file (when there is one), opens the cable and runs `work` on
// it, then `keep`; nothing reaches the device when the file or the cable
// fails. What the report keeps of the run goes into `record`.
int RunLoadedOnDevice(const CliArguments& arguments, const CommandShape& shape, std::ostream& out,
                      std::ostream& err, const DeviceWork& work, const KeepResult& keep,
                      RunRecord& record) {
  const bool loads = shape.file == FileUse::Upgrade || shape.file == FileUse::Compare;
  if (loads && !LoadFile(arguments, shape.file, err, record)) {
    return kExitUsageOrFileError;
  }
  if (shape.file == FileUse::Upgrade && !ImageHasDataToProgram()) {
    record.outcome = CommandOutcome::NothingToProgram;
    record.message = Describe(CommandOutcome::NothingToProgram).text;
    ReportAsGiven(err, record.message);
    return ExitStatus(CommandOutcome::NothingToProgram);
  }
  CableOptions options = arguments.cable;
  options.writes_chip = shape.file == FileUse::Upgrade;
  Opening<Cable> cable;
  const InstalledSupply supply(options.supply_volts);
  const RunCable run_cable{
      .open = [&] {
        cable = Cable::Open(options);
        return cable.error;
      },
      .describe = [&] { return DescribeCable(arguments.cable); },
      .take_failure = [&] { return cable.opened->TakePortFailure(); },
      .finish = [&] { return cable.opened->Finish(); }};
  DeviceRunEnd end;
  {
    TerminalPanel terminal(out, err, arguments.verbosity,
                           ChooseProgressForm(arguments.verbosity, ErrorStreamIsTerminal(), ErrorTerminalRedraws()),
                           InstalledClock());
    std::ostringstream result;
    end = RunOnCable(run_cable, terminal,
                     [&](CableWatchingPanel& panel, RunRecord& run_record) -> std::optional<CommandOutcome> {
                       terminal.Note("Cable: " + run_record.cable);
                       const CommandOutcome outcome = work(panel, terminal, result, run_record);
                       terminal.Finish();
                       return outcome;
                     },
                     record);
    if (end.unusable) {
      ReportOurSentence(err, record.message);
      return end.Status();
    }
    if (record.outcome != CommandOutcome::CableFailed) {
      out << result.str();
      if (!shape.prints_signature && SignatureRead()) {
        terminal.Note(SignatureLine());
      }
    }
    record.phase_microseconds = terminal.Phases().Ended();
  }
  // A port that failed on the way is the cause, whatever the outcome: even
  // a success may have left the lines where the failed access did.
  const std::optional<Error> not_kept =
      keep && end.outcome_status == kExitSuccess && !end.port_failure ? keep(out) : std::nullopt;
  int status = end.Status();
  for (const std::optional<Error>& error : {end.port_failure, not_kept}) {
    if (error) {
      ReportError(err, *error);
      status = kExitUsageOrFileError;
    }
  }
  for (const Error& error : end.not_kept) {
    ReportError(err, error);
  }
  return status;
}

// Runs the command once its files are known to be usable, and appends its
// record to the report, if there is one: a report that cannot be written
// fails the run once the command has ended.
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
  if (const std::optional<Error> refused =
          RefuseCommandOutputs(CommandFiles(arguments, shape), arguments.cable, true)) {
    ReportError(err, *refused);
    return kExitUsageOrFileError;
  }
  RunRecord record{.time = std::chrono::system_clock::now(),
                   .program = "kavro-cli",
                   .command = CommandName(arguments.command),
                   .cable = DescribeCable(arguments.cable)};
  // What goes to standard output is the flash alone.
  CopiedOutput printed(WritesStandardOutput(arguments, shape) ? err : out);
  const int status = RunLoadedOnDevice(arguments, shape, printed, err, work, keep, record);
  // The line holds the status the process ends with: the outputs are
  // written out first (one that failed fails the run), and a signal that
  // stopped the command is the one it dies of.
  const RunEnding::Exit exit = ending.Now(status, err);
  record.exit_status = exit.status;
  if (record.message.empty()) {
    record.message = printed.Copy();
  }
  if (record.message.empty() && ending.OutputError()) {
    record.message = Sentence(*ending.OutputError());
  }
  if (arguments.report.empty()) {
    return status;
  }
  const auto waiting = [&] {
    if (!Quiet(arguments)) {
      err << "Waiting for the lock on " << Printable(arguments.report)
          << ", which another program holds (" << kReportLockWaitMs / 1000 << " seconds at most).\n";
    }
  };
  if (const std::optional<Error> not_written = AppendRunRecord(arguments.report, record, waiting)) {
    ReportError(err, *not_written);
    return kExitUsageOrFileError;
  }
  ending.Keep(exit);
  return status;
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
  return RunOnDevice(
      arguments, kUpgrade, out, err, ending,
      [&](CableWatchingPanel& panel, TerminalPanel& terminal, std::ostream& printed, RunRecord& record) {
        const UpgradeReport report =
            UpgradeDevice(panel, {.verify_written_pages = arguments.verify});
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
