#include "cli/device_subcommands.h"

#include <unistd.h>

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
#include "device/memory_images.h"

namespace {

struct DeviceArguments {
  std::string file;
  bool verify = false;
};

// `wants_file`: the command takes one upgrade file. `verify_option`: it
// also takes --verify.
bool Parse(const std::string& command, const std::vector<std::string>& arguments, bool wants_file,
           bool verify_option, DeviceArguments& parsed, std::ostream& err) {
  for (const std::string& argument : arguments) {
    if (verify_option && argument == "--verify") {
      parsed.verify = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      UsageError(err, Error::Usage(command + ": unknown option '" + argument + "'"));
      return false;
    } else if (!wants_file || !parsed.file.empty()) {
      UsageError(err, Error::Usage(command + ": unexpected argument '" + argument + "'"));
      return false;
    } else {
      parsed.file = argument;
    }
  }
  if (wants_file && parsed.file.empty()) {
    UsageError(err, Error::Usage(command + " needs the upgrade file to load"));
    return false;
  }
  return true;
}

int ExitStatus(CommandOutcome outcome) { return Describe(outcome).exit_code; }

using DeviceWork = std::function<CommandOutcome(TerminalPanel& panel)>;

// Loads the file (when there is one), opens the cable and runs `work` on
// it; nothing reaches the device when the file or the cable fails.
int RunOnDevice(const CommandLine& line, const DeviceArguments& parsed, std::ostream& out,
                std::ostream& err, const DeviceWork& work) {
  const FlashImageSession images;
  if (!images.Allocated()) {
    ReportNoMemory(err);
    return kExitUsageOrFileError;
  }
  if (!parsed.file.empty() && LoadUpgradeFile(parsed.file, err) != LoadResult::Loaded) {
    return kExitUsageOrFileError;
  }
  const Opening<Cable> cable = Cable::Open(line.cable);
  if (cable.error) {
    err << CableUnusableMessage(*cable.error) << '\n';
    return ExitStatus(CommandOutcome::CableUnusable);
  }
  CommandOutcome outcome;
  {
    TerminalPanel panel(out, err, isatty(STDERR_FILENO) == 1);
    outcome = work(panel);
  }
  if (const std::optional<Error> error = cable.opened->SaveState()) {
    err << Sentence(*error) << '\n';
    return kExitUsageOrFileError;
  }
  return ExitStatus(outcome);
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
int RunCheck(const char* name, bool wants_file, CommandOutcome (*check)(Panel&),
             const CommandLine& line, std::ostream& out, std::ostream& err) {
  DeviceArguments parsed;
  if (!Parse(name, line.arguments, wants_file, false, parsed, err)) {
    return kExitUsageOrFileError;
  }
  return RunOnDevice(line, parsed, out, err, [check](TerminalPanel& panel) { return check(panel); });
}

}  // namespace

int RunUpgradeCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  DeviceArguments parsed;
  if (!Parse("upgrade", line.arguments, true, true, parsed, err)) {
    return kExitUsageOrFileError;
  }
  return RunOnDevice(line, parsed, out, err, [&](TerminalPanel& panel) {
    const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = parsed.verify});
    if (report.outcome == CommandOutcome::Upgraded) {
      out << Describe(report.outcome).text << ": " << report.pages_written
          << (report.pages_written == 1 ? " page" : " pages") << " written, device locked.\n";
    }
    return report.outcome;
  });
}

int RunVerifyCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  return RunCheck("verify", true, VerifyDevice, line, out, err);
}

int RunBlankCheckCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  return RunCheck("blank-check", false, BlankCheck, line, out, err);
}

int RunCheckCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  DeviceArguments parsed;
  if (!Parse("check", line.arguments, false, false, parsed, err)) {
    return kExitUsageOrFileError;
  }
  return RunOnDevice(line, parsed, out, err, [&](TerminalPanel& panel) {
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
