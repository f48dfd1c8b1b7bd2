#include "cli/terminal_front_end.h"

#include <cstdio>

#include "cli/error_report.h"
#include "cli/flash_image_session.h"
#include "commands/exit_codes.h"
#include "commands/upgrade_command.h"
#include "commands/command_outcome.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "device/waits.h"
#include "platform/console.h"
#include "platform/printable.h"

TerminalFrontEnd::TerminalFrontEnd(const CliArguments& arguments, FileUse file_use, bool names_signature,
                                   std::ostream& printed, std::ostream& err, RunEnding& ending)
    : arguments_(arguments),
      file_use_(file_use),
      names_signature_(names_signature),
      printed_(printed),
      err_(err),
      ending_(ending) {}

// FILE loaded as the command wants it; the reason on stderr when nothing
// may reach the device.
std::optional<int> TerminalFrontEnd::TakeUpgradeFile(RunRecord& record) {
  if (file_use_ != FileUse::Upgrade && file_use_ != FileUse::Compare) {
    return std::nullopt;
  }
  const bool quiet = arguments_.verbosity == Verbosity::Quiet;
  ReadNotes notes;
  CopiedOutput load_errors(err_);
  const bool loaded = LoadUpgradeFile(arguments_.file, notes, load_errors) == LoadResult::Loaded;
  NoteUpgradeFile(record, arguments_.file, loaded);
  if (!loaded) {
    record.message = load_errors.Copy();
    return kExitUsageOrFileError;
  }
  if (notes.checksum_faults > 0 && file_use_ == FileUse::Upgrade && !arguments_.ignore_checksums) {
    record.message = ChecksumFaultLine(arguments_.file, notes) +
                     ". Nothing was sent to the device: fix the file, or give --ignore-checksums "
                     "to program it as it stands.";
    ReportAsGiven(err_, record.message);
    return kExitUsageOrFileError;
  }
  if (notes.checksum_faults > 0 && !quiet) {
    ReportAsGiven(err_, ChecksumFaultLine(arguments_.file, notes) + " (warning)");
  }
  if (file_use_ == FileUse::Upgrade && !ImageHasDataToProgram()) {
    record.outcome = CommandOutcome::NothingToProgram;
    record.message = Describe(CommandOutcome::NothingToProgram).text;
    ReportAsGiven(err_, record.message);
    return Describe(CommandOutcome::NothingToProgram).exit_code;
  }
  return std::nullopt;
}

TerminalPanel& TerminalFrontEnd::Terminal() {
  if (!terminal_) {
    terminal_.emplace(printed_, err_, arguments_.verbosity,
                      ChooseProgressForm(arguments_.verbosity, ErrorStreamIsTerminal(), ErrorTerminalRedraws()),
                      InstalledClock());
  }
  return *terminal_;
}

// The panel ends here, so that what the command makes of its result comes
// after its progress.
std::map<Panel::Phase, std::uint64_t> TerminalFrontEnd::EndShown(const RunRecord& record) {
  TerminalPanel& terminal = Terminal();
  if (record.outcome != CommandOutcome::CableFailed) {
    printed_ << result_.str();
    if (!names_signature_ && SignatureRead()) {
      terminal.Note(SignatureLine());
    }
  }
  std::map<Panel::Phase, std::uint64_t> phases = terminal.Phases().Ended();
  terminal_.reset();
  return phases;
}

void TerminalFrontEnd::ShowCableUnusable(const Error& error) {
  ReportOurSentence(err_, CableUnusableMessage(error));
}

void TerminalFrontEnd::ShowError(const Error& error) { ReportError(err_, error); }

int TerminalFrontEnd::EndingStatus(int status, const RunRecord&) {
  exit_ = ending_.Now(status, err_);
  return exit_.status;
}

std::string TerminalFrontEnd::Message(const RunRecord&) {
  std::string message = printed_.Copy();
  if (message.empty() && ending_.OutputError()) {
    message = Sentence(*ending_.OutputError());
  }
  return message;
}

void TerminalFrontEnd::WaitingForReport() {
  if (arguments_.verbosity != Verbosity::Quiet) {
    err_ << "Waiting for the lock on " << Printable(arguments_.report) << ", which another program holds ("
         << kReportLockWaitMs / 1000 << " seconds at most).\n";
  }
}

std::string SignatureLine() {
  char text[64];
  std::snprintf(text, sizeof text, "Signature read from the chip: %02X %02X %02X", SignatureBytes[0],
                SignatureBytes[1], SignatureBytes[2]);
  return text;
}
