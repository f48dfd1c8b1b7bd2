#include "cli/device_subcommands.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "cable/cable.h"
#include "cli/flash_image_session.h"
#include "cli/terminal_panel.h"
#include "cli/usage.h"
#include "commands/exit_codes.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/io/console.h"
#include "device/memory_images.h"

namespace {

struct DeviceArguments {
  std::string file;
  bool verify = true;
  bool ignore_checksums = false;
};

// What a command takes besides the cable options.
struct CommandShape {
  const char* name;
  bool wants_file;
  bool upgrade_options;  // --verify, --no-verify, --ignore-checksums
};

bool Parse(const CommandShape& shape, const std::vector<std::string>& arguments,
           DeviceArguments& parsed, std::ostream& err) {
  const std::string command = shape.name;
  for (const std::string& argument : arguments) {
    if (shape.upgrade_options && (argument == "--verify" || argument == "--no-verify")) {
      parsed.verify = argument == "--verify";
    } else if (shape.upgrade_options && argument == "--ignore-checksums") {
      parsed.ignore_checksums = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      UsageError(err, Error::Usage(command + ": unknown option '" + argument + "'"));
      return false;
    } else if (!shape.wants_file || !parsed.file.empty()) {
      UsageError(err, Error::Usage(command + ": unexpected argument '" + argument + "'"));
      return false;
    } else {
      parsed.file = argument;
    }
  }
  if (shape.wants_file && parsed.file.empty()) {
    UsageError(err, Error::Usage(command + " needs the upgrade file to load"));
    return false;
  }
  return true;
}

constexpr CommandShape kUpgrade{"upgrade", true, true};
constexpr CommandShape kVerify{"verify", true, false};
constexpr CommandShape kBlankCheck{"blank-check", false, false};
constexpr CommandShape kCheck{"check", false, false};

int ExitStatus(CommandOutcome outcome) { return Describe(outcome).exit_code; }

using DeviceWork = std::function<CommandOutcome(TerminalPanel& panel)>;

// Loads the file (when there is one), opens the cable and runs `work` on
// it; nothing reaches the device when the file or the cable fails. A file
// with a wrong checksum is refused for an upgrade, unless the user says to
// ignore that, and only warned about for a read-back.
int RunOnDevice(const CommandLine& line, const CommandShape& shape, const DeviceArguments& parsed,
                std::ostream& out, std::ostream& err, const DeviceWork& work) {
  const FlashImageSession images;
  if (!images.Allocated()) {
    ReportNoMemory(err);
    return kExitUsageOrFileError;
  }
  if (!parsed.file.empty()) {
    ReadNotes notes;
    if (LoadUpgradeFile(parsed.file, notes, err) != LoadResult::Loaded) {
      return kExitUsageOrFileError;
    }
    if (notes.checksum_faults > 0 && shape.upgrade_options && !parsed.ignore_checksums) {
      err << ChecksumFaultLine(parsed.file, notes)
          << ". Nothing was sent to the device: fix the file, or give --ignore-checksums to "
             "program it as it stands.\n";
      return kExitUsageOrFileError;
    }
    if (notes.checksum_faults > 0) {
      err << ChecksumFaultLine(parsed.file, notes) << " (warning)\n";
    }
  }
  if (shape.upgrade_options && !ImageHasDataToProgram()) {
    out << Describe(CommandOutcome::NothingToProgram).text << '\n';
    return ExitStatus(CommandOutcome::NothingToProgram);
  }
  CableOptions options = line.cable;
  options.writes_chip = shape.upgrade_options;
  std::vector<std::string> inputs;
  if (!parsed.file.empty()) {
    inputs.push_back(parsed.file);
  }
  const Opening<Cable> cable = Cable::Open(options, inputs);
  if (cable.error) {
    err << CableUnusableMessage(*cable.error) << '\n';
    return ExitStatus(CommandOutcome::CableUnusable);
  }
  CommandOutcome outcome;
  {
    TerminalPanel panel(out, err, ErrorStreamIsTerminal());
    outcome = work(panel);
  }
  // The command has ended and released the target: what it left is kept
  // and reported even when the trace or the state file cannot be written.
  int status = ExitStatus(outcome);
  for (const std::optional<Error>& error : {cable.opened->SaveState(), cable.opened->CloseTrace()}) {
    if (error) {
      err << Sentence(*error) << '\n';
      status = kExitUsageOrFileError;
    }
  }
  return status;
}

void PrintSignature(std::ostream& out) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X %02X %02X", SignatureBytes[0], SignatureBytes[1],
                SignatureBytes[2]);
  out << "Signature: " << text << '\n';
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

// A check that takes no arguments but, for verify, the upgrade file.
int RunCheck(const CommandShape& shape, CommandOutcome (*check)(Panel&), const CommandLine& line,
             std::ostream& out, std::ostream& err) {
  DeviceArguments parsed;
  if (!Parse(shape, line.arguments, parsed, err)) {
    return kExitUsageOrFileError;
  }
  return RunOnDevice(line, shape, parsed, out, err,
                     [check](TerminalPanel& panel) { return check(panel); });
}

}  // namespace

int RunUpgradeCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  DeviceArguments parsed;
  if (!Parse(kUpgrade, line.arguments, parsed, err)) {
    return kExitUsageOrFileError;
  }
  return RunOnDevice(line, kUpgrade, parsed, out, err, [&](TerminalPanel& panel) {
    const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = parsed.verify});
    if (report.outcome == CommandOutcome::Upgraded) {
      out << Describe(report.outcome).text << ": " << report.pages_written
          << (report.pages_written == 1 ? " page" : " pages") << " written, device locked.\n";
    }
    return report.outcome;
  });
}

int RunVerifyCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  return RunCheck(kVerify, VerifyDevice, line, out, err);
}

int RunBlankCheckCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  return RunCheck(kBlankCheck, BlankCheck, line, out, err);
}

int RunCheckCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  DeviceArguments parsed;
  if (!Parse(kCheck, line.arguments, parsed, err)) {
    return kExitUsageOrFileError;
  }
  return RunOnDevice(line, kCheck, parsed, out, err, [&](TerminalPanel& panel) {
    const CommandOutcome outcome = CheckDevice(panel);
    if (outcome == CommandOutcome::DeviceNotFound) {
      out << "Hint: the target did not answer Programming Enable: check that it is powered and "
             "that the cable is wired as the connection scheme shows.\n";
    } else {
      PrintSignature(out);
    }
    return outcome;
  });
}
