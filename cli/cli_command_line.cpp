#include "cli/cli_command_line.h"

#include <CLI/CLI.hpp>
#include <array>

#include "cables/cable_command_line.h"
#include "command_line/command_line_parsing.h"
#include "command_line/completion_words.h"
#include "command_line/help_formatter.h"
#include "command_line/report_option.h"
#include "commands/exit_codes.h"
#include "kavro_version.h"

namespace {

constexpr const char* kUsage = "Usage: kavro-cli [CABLE OPTIONS] COMMAND [ARGUMENTS]";
constexpr const char* kDescription =
    "Upgrades the firmware of the KAVRO device, an ATmega103, through the PC's\n"
    "parallel port.";
constexpr const char* kFooter =
    "Options may come before or after the command; -- ends them, so that a file\n"
    "whose name begins with - can be given. A FILE of - is standard input, or for\n"
    "read standard output. The command's result, the text the window's message\n"
    "box would show, goes to stdout (for read - to stderr); a progress line goes\n"
    "to stderr when it is a terminal.\n"
    "\n"
    "Exit status: 0 success, 1 the device or a check failed, 2 a usage, file or\n"
    "port error.";

constexpr const char* kFormatText = "ihex|bin";
// As wide as the written descriptions, which the command list indents to
// 80 columns.
constexpr std::size_t kDescriptionWidth = 74;

struct CommandSpec {
  CliCommand command;
  const char* name;
  const char* description;
  const char* file_name;  // the positional, and what the command does with it
  const char* example;
};

constexpr std::array kCommands{
    CommandSpec{CliCommand::Upgrade, "upgrade",
                "Loads the upgrade file FILE (Intel HEX, *.ufw) as the Load button does,\n"
                "then erases the device, checks its signature, writes every page of the\n"
                "file that is not blank and programs the lock bits. The erase, every\n"
                "page and the lock bits are read back: nothing is reported done that\n"
                "the device did not confirm, and a failure leaves it unlocked. Nothing\n"
                "is sent to the device when the file cannot be loaded, holds no data,\n"
                "or has a record with a wrong checksum.",
                "the upgrade file to load", "kavro-cli upgrade fw.ufw"},
    CommandSpec{CliCommand::Verify, "verify",
                "Compares the device's flash with FILE and its EEPROM with 0xFF, on a\n"
                "device that is not locked: an upgrade locks the device, which then cannot\n"
                "be read back (without --no-verify, the upgrade itself reads the whole\n"
                "flash back before it locks it).",
                "the upgrade file to load", "kavro-cli verify fw.ufw"},
    CommandSpec{CliCommand::BlankCheck, "blank-check", "Tests that the device's whole flash reads 0xFF.",
                nullptr, "kavro-cli blank-check"},
    CommandSpec{CliCommand::Check, "check",
                "Finds the device, names it from its signature and prints the three\n"
                "signature bytes the chip gave.",
                nullptr, "kavro-cli --port /dev/parport1 check"},
    CommandSpec{CliCommand::Info, "info",
                "Loads the upgrade file FILE into an erased 128 KiB flash image as the\n"
                "Load button does, and prints what the image holds: the number of bytes\n"
                "other than 0xFF, the address ranges they fill, the number of pages that\n"
                "are not blank and a map of all 512 pages. Needs no device.",
                "the upgrade file to load", "kavro-cli info fw.ufw --image fw.bin"},
    CommandSpec{CliCommand::Read, "read",
                "Reads the device's whole flash into FILE, in the format --format names\n"
                "or else FILE's extension: Intel HEX for .hex, .ihex and .ufw, the 131072\n"
                "raw bytes for .bin. FILE - is standard output, as Intel HEX unless the\n"
                "format is bin (refused on a terminal). A locked device cannot be read;\n"
                "when the read fails, FILE is not written.",
                "the file to write", "kavro-cli read backup.hex"},
    // Followed by the cables of the table.
    CommandSpec{CliCommand::Cables, "cables",
                "Lists what each cable finds on this machine and whether it can be opened, under the "
                "cable's name and the option that chooses it:",
                nullptr, "kavro-cli cables"},
};

std::string Description(const CommandSpec& spec) {
  if (spec.command != CliCommand::Cables) {
    return spec.description;
  }
  return WrappedText(std::string(spec.description) + " " + CableNames() + ". Needs no device.", kDescriptionWidth);
}

void AddFormatOption(CLI::App& app, std::string& word, const char* description) {
  CLI::Option* format = app.add_option("--format", word, description)
      ->option_text(kFormatText)
      ->check(CLI::Validator(
          [](std::string& text) {
            return FormatNamed(text) ? std::string()
                                     : "takes ihex (Intel HEX) or bin (raw bytes), not '" + text + "'";
          },
          ""));
  OffersValues(format, [] { return std::vector<std::string>{"ihex", "bin"}; });
}

void AddCommandOptions(CliCommand command, CLI::App& app, CliArguments& arguments,
                       std::string& format_word) {
  if (command == CliCommand::Upgrade) {
    app.add_flag("--verify,!--no-verify", arguments.verify,
                 "read the whole flash back before locking\n"
                 "(the default), or not (each page is then\n"
                 "confirmed by one read, the erase by reading\n"
                 "every byte)");
    app.add_flag("--ignore-checksums", arguments.ignore_checksums,
                 "program a file whose checksums are wrong");
  }
  if (command == CliCommand::Info) {
    CLI::Option* image = app.add_option("--image", arguments.image,
                                        "also write the 131072-byte image to\n"
                                        "OUT.bin, even when a bad record stops the\n"
                                        "load part way")
                             ->option_text("OUT.bin")
                             ->check(CLI::Validator(
                                 [](std::string& name) {
                                   return name.empty() ? std::string("needs a value") : std::string();
                                 },
                                 ""));
    NamesAFile(image);
    AddFormatOption(app, format_word,
                    "write the image as Intel HEX or raw bytes\n"
                    "(default: by the image's extension)");
  }
  if (command == CliCommand::Read) {
    AddFormatOption(app, format_word,
                    "write FILE as Intel HEX or raw bytes\n"
                    "(default: by FILE's extension)");
  }
}

// The format of what the command writes: --format, or else the extension of
// `output`.
std::optional<Error> ChooseFormat(const std::string& word, const std::string& what,
                                  const std::string& output, FlashFormat& format) {
  if (const std::optional<FlashFormat> named = FormatNamed(word)) {
    format = *named;
    return std::nullopt;
  }
  if (const std::optional<FlashFormat> by_name = FormatOfName(output)) {
    format = *by_name;
    return std::nullopt;
  }
  return Error::Usage(what + " " + output +
                      " names no format: give --format ihex or --format bin, or end its name in "
                      ".hex, .ihex, .ufw (Intel HEX) or .bin (raw bytes)");
}

std::optional<Error> ChooseOutputFormat(const std::string& word, CliArguments& arguments) {
  // Standard output, which may be a terminal, takes text unless told.
  if (arguments.command == CliCommand::Read && arguments.file == "-" && word.empty()) {
    arguments.format = FlashFormat::IntelHex;
    return std::nullopt;
  }
  if (arguments.command == CliCommand::Read) {
    return ChooseFormat(word, "the file", arguments.file, arguments.format);
  }
  if (arguments.command != CliCommand::Info) {
    return std::nullopt;
  }
  if (arguments.image.empty()) {
    return word.empty() ? std::nullopt : std::optional(Error::Usage("--format goes with --image"));
  }
  return ChooseFormat(word, "the image", arguments.image, arguments.format);
}

// What CLI11 leaves to us: a command, and the file of those that take one.
std::optional<Error> Missing(const CLI::App& app, const CliArguments& arguments) {
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  if (chosen.empty()) {
    return Error::Usage("no command given");
  }
  for (const CommandSpec& spec : kCommands) {
    if (spec.command == arguments.command && spec.file_name != nullptr && arguments.file.empty()) {
      return Error::Usage(std::string(spec.name) + " needs " + spec.file_name);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string CommandName(CliCommand command) {
  for (const CommandSpec& spec : kCommands) {
    if (spec.command == command) {
      return spec.name;
    }
  }
  return {};
}

CliParse ParseCliArguments(const std::vector<std::string>& arguments, std::ostream& out,
                           std::ostream& err, const ConfigurationPlaces& places) {
  CliArguments parsed;
  std::string format_word;
  const std::unique_ptr<CLI::App> app =
      MakeCommandLine("kavro-cli", kKavroVersion, kUsage, kDescription);
  app->footer(kFooter);
  for (const CommandSpec& spec : kCommands) {
    CLI::App* command = AddCommand(*app, spec.name, Description(spec), spec.example);
    command->callback([&parsed, &spec] { parsed.command = spec.command; });
    if (spec.file_name != nullptr) {
      // An upgrade file, which read writes none of.
      NamesAFile(command->add_option("FILE", parsed.file, spec.file_name),
                 spec.command == CliCommand::Read ? "" : "ufw|hex");
    }
    AddCommandOptions(spec.command, *command, parsed, format_word);
  }
  AddConfigurationFile(*app, places);
  AddCableOptions(*app, parsed.cable);
  AddReportOption(*app, parsed.report);
  AddHelpCommand(*app, out, "kavro-cli help upgrade");
  AddCompletionWordsFlag(*app, out);
  CLI::Option* quiet =
      app->add_flag_callback("-q,--quiet", [&parsed] { parsed.verbosity = Verbosity::Quiet; },
                             "print the result line alone, nothing on stderr")
          ->trigger_on_parse();
  CLI::Option* verbose =
      app->add_flag_callback("-v,--verbose", [&parsed] { parsed.verbosity = Verbosity::Verbose; },
                             "also show on stderr the configuration file, the\n"
                             "cable, the signature, each phase with its\n"
                             "duration, and the pages written and confirmed")
          ->trigger_on_parse();
  // Either on the command line replaces the file's.
  ReplacedOnTheCommandLine(*app, quiet, {verbose});
  ReplacedOnTheCommandLine(*app, verbose, {quiet});

  ParsedCommandLine result = ParseCommandLine(*app, arguments, out);
  if (result.shown) {
    return {std::nullopt, kExitSuccess};
  }
  if (!result.problem) {
    result.problem = Missing(*app, parsed);
  }
  if (!result.problem) {
    result.problem = ChooseOutputFormat(format_word, parsed);
  }
  if (result.problem) {
    err << UsageErrorText(*app, *result.problem);
    return {std::nullopt, kExitUsageOrFileError};
  }
  parsed.configuration_file = result.configuration_file;
  return {parsed, kExitSuccess};
}
