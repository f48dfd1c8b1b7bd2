#include "cli/device_subcommands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "cli/command_files.h"
#include "cli/error_report.h"
#include "cli/flash_file.h"
#include "cli/flash_image_session.h"
#include "cli/terminal_panel.h"
#include "commands/exit_codes.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/console.h"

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

using DeviceWork = std::function<CommandOutcome(TerminalPanel& panel)>;
// What a command makes of what the chip gave it, once the command has
// succeeded and the cable failed no access on the way: the Error of what
// could not be done, or nothing.
using KeepResult = std::function<std::optional<Error>()>;

bool WritesStandardOutput(const CliArguments& arguments, const CommandShape& shape) {
  return shape.file == FileUse::Output && arguments.file == kStandardStream;
}

// Loads FILE as the command wants it; false, with the reason on `err`, when
// nothing may reach the device.
bool LoadFile(const CliArguments& arguments, FileUse use, std::ostream& err) {
  ReadNotes notes;
  if (LoadUpgradeFile(arguments.file, notes, err) != LoadResult::Loaded) {
    return false;
  }
  if (notes.checksum_faults > 0 && use == FileUse::Upgrade && !arguments.ignore_checksums) {
    ReportAsGiven(err, ChecksumFaultLine(arguments.file, notes) +
                           ". Nothing was sent to the device: fix the file, or give "
                           "--ignore-checksums to program it as it stands.");
    return false;
  }
  if (notes.checksum_faults > 0 && !Quiet(arguments)) {
    ReportAsGiven(err, ChecksumFaultLine(arguments.file, notes) + " (warning)");
  }
  return true;
}

// Loads the file (when there is one), opens the cable and runs `work` on
// it, then `keep`; nothing reaches the device when the file or the cable
// fails.
int RunOnDevice(const CliArguments& arguments, const CommandShape& shape, std::ostream& out,
                std::ostream& err, const DeviceWork& work, const KeepResult& keep = {}) {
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
  const bool loads = shape.file == FileUse::Upgrade || shape.file == FileUse::Compare;
  if (loads && !LoadFile(arguments, shape.file, err)) {
    return kExitUsageOrFileError;
  }
  if (shape.file == FileUse::Upgrade && !ImageHasDataToProgram()) {
    ReportAsGiven(err, Describe(CommandOutcome::NothingToProgram).text);
    return ExitStatus(CommandOutcome::NothingToProgram);
  }
  CableOptions options = arguments.cable;
  options.writes_chip = shape.file == FileUse::Upgrade;
  std::vector<FileInUse> files;
  if (loads) {
    files.push_back(UpgradeFileInUse(arguments.file));
  } else if (shape.file == FileUse::Output) {
    files.push_back(FlashFileInUse(arguments.file));
  }
  if (const std::optional<Error> refused = RefuseCommandOutputs(files, options, true)) {
    ReportError(err, *refused);
    return kExitUsageOrFileError;
  }
  const Opening<Cable> cable = Cable::Open(options);
  if (cable.error) {
    ReportOurSentence(err, CableUnusableMessage(*cable.error));
    return ExitStatus(CommandOutcome::CableUnusable);
  }
  CommandOutcome outcome;
  {
    // What goes to standard output is the flash alone.
    std::ostream& result = WritesStandardOutput(arguments, shape) ? err : out;
    TerminalPanel panel(result, err, arguments.verbosity,
                        ChooseProgressForm(arguments.verbosity, ErrorStreamIsTerminal(), std::getenv("TERM")),
                        InstalledClock());
    panel.Note("Cable: " + DescribeCable(arguments.cable));
    outcome = work(panel);
    panel.Finish();
    if (!shape.prints_signature && SignatureRead()) {
      panel.Note(SignatureLine());
    }
  }
  // The command has ended and released the target: what it left is kept
  // and reported even when the trace or the state file cannot be written.
  // A port that failed on the way is the cause, whatever the outcome: even
  // a success may have left the lines where the failed access did.
  int status = ExitStatus(outcome);
  const std::optional<Error> port_failure = cable.opened->TakePortFailure();
  const std::optional<Error> not_kept =
      keep && status == kExitSuccess && !port_failure ? keep() : std::nullopt;
  for (const std::optional<Error>& error :
       {port_failure, not_kept, cable.opened->SaveState(), cable.opened->CloseTrace()}) {
    if (error) {
      ReportError(err, *error);
      status = kExitUsageOrFileError;
    }
  }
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

int RunUpgradeCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err) {
  return RunOnDevice(arguments, kUpgrade, out, err, [&](TerminalPanel& panel) {
    const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = arguments.verify});
    panel.Finish();
    panel.Note("Pages written: " + std::to_string(report.pages_written) +
               ", confirmed on the chip: " + std::to_string(report.pages_confirmed));
    if (report.outcome == CommandOutcome::Upgraded) {
      out << Describe(report.outcome).text << ": " << report.pages_written
          << (report.pages_written == 1 ? " page" : " pages") << " written, device locked.\n";
    }
    return report.outcome;
  });
}

int RunVerifyCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err) {
  return RunOnDevice(arguments, kCompare, out, err, VerifyDevice);
}

int RunBlankCheckCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err) {
  return RunOnDevice(arguments, kDeviceOnly, out, err, BlankCheck);
}

int RunCheckCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err) {
  return RunOnDevice(arguments, kCheck, out, err, [&](TerminalPanel& panel) {
    const CommandOutcome outcome = CheckDevice(panel);
    if (Quiet(arguments)) {
      return outcome;
    }
    if (SignatureRead()) {
      PrintSignature(out);
    } else if (outcome == CommandOutcome::DeviceNotFound) {
      out << "Hint: the target did not answer Programming Enable: check that it is powered and "
             "that the cable is wired as the connection scheme shows.\n";
    }
    return outcome;
  });
}

int RunReadCommand(const CliArguments& arguments, std::ostream& out, std::ostream& err) {
  // The file is written only from a read that the cable carried whole.
  return RunOnDevice(arguments, kRead, out, err, ReadDevice, [&]() -> std::optional<Error> {
    const bool to_standard_output = arguments.file == kStandardStream;
    if (to_standard_output) {
      MakeStandardOutputBinary();
      WriteFlash(out, arguments.format);
    } else if (std::optional<Error> not_written = WriteFlashFile(arguments.file, arguments.format)) {
      return not_written;
    }
    // Beside the flash on standard output, the result goes to stderr.
    if (!to_standard_output || !Quiet(arguments)) {
      (to_standard_output ? err : out)
          << Describe(CommandOutcome::FlashRead).text << ": " << FlashSize << " bytes, written to "
          << (to_standard_output ? "standard output" : arguments.file) << " as "
          << FlashFormatName(arguments.format) << ".\n";
    }
    return std::nullopt;
  });
}
