// What a new user meets on the command line: the help of one command, the
// format of what read and info write and read's standard output, a file that
// is no Intel HEX, one form for every error and what the completion offers.
// Each line with the form of its output and its exit status, in-process on
// the simulator; standard input, terminals and the progress of a log are
// kavro_cli_process_test's, which runs the program.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "commands/exit_codes.h"

namespace {

constexpr const char* kTryHelp = "Try 'kavro-cli --help' for more information.\n";

struct FormCase {
  const char* name;
  // "{ufw}" stands for an upgrade file, "{elf}" for an ELF file's first
  // bytes, "{empty}" for an empty file, "{missing}" for no file at all.
  std::vector<std::string> arguments;
  int status;
  std::vector<std::string> out_has;  // in this order; none: stdout stays empty
  std::vector<std::string> out_lacks;
  std::string err;  // exactly, with the files' paths for their marks
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class CommandLineFormTest : public SimulatedCliTest, public ::testing::WithParamInterface<FormCase> {
 protected:
  std::string Placed(std::string text) {
    const std::pair<const char*, std::string> marks[] = {
        {"{ufw}", Scratch(".ufw")}, {"{elf}", Scratch(".out")}, {"{empty}", Scratch(".err")},
        {"{missing}", Scratch(".trace")}};
    for (const auto& [mark, path] : marks) {
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, std::string(mark).size(), path);
      }
    }
    return text;
  }
};

TEST_P(CommandLineFormTest, PrintsItsFormAndExitsWithItsStatus) {
  const FormCase& c = GetParam();
  std::ofstream(Scratch(".ufw"), std::ios::binary) << ":0100300055" "7A\r\n:00000001FF\r\n";
  std::ofstream(Scratch(".out"), std::ios::binary)
      << std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x3E\x00\n", 21);
  std::ofstream(Scratch(".err"), std::ios::binary) << "";
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(Placed(argument));
  }
  const CliRun run = RunKavroCli(arguments);
  EXPECT_EQ(run.status, c.status) << run.err;
  std::size_t from = 0;
  for (const std::string& text : c.out_has) {
    const std::size_t at = run.out.find(text, from);
    EXPECT_NE(at, std::string::npos) << "'" << text << "' in order in:\n" << run.out;
    from = at == std::string::npos ? from : at + text.size();
  }
  if (c.out_has.empty()) {
    EXPECT_EQ(run.out, "");
  }
  for (const std::string& text : c.out_lacks) {
    EXPECT_EQ(run.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(run.err, Placed(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineFormTest,
    ::testing::Values(
        // The help of one command, however it is asked for; the overview alone.
        FormCase{"CommandHelpAfterIt", {"upgrade", "--help"}, kExitSuccess,
                 {"Usage: kavro-cli [CABLE OPTIONS] upgrade FILE [--verify|--no-verify] [--ignore-checksums]\n",
                  "Loads the upgrade file FILE", "Options:\n  --verify, --no-verify",
                  "Example: kavro-cli upgrade fw.ufw\n", "see 'kavro-cli --help'."},
                 {"blank-check", "--simulate-fault", "Commands:"}, ""},
        FormCase{"CommandHelpBeforeIt", {"-h", "read"}, kExitSuccess,
                 {"Usage: kavro-cli [CABLE OPTIONS] read FILE [--format ihex|bin]\n", "--format ihex|bin",
                  "Example: kavro-cli read backup.hex\n"},
                 {"Commands:"}, ""},
        FormCase{"HelpCommand", {"help", "info"}, kExitSuccess,
                 {"Usage: kavro-cli [CABLE OPTIONS] info FILE [--image OUT.bin] [--format ihex|bin]\n",
                  "Example: kavro-cli info fw.ufw --image fw.bin\n"},
                 {"Commands:"}, ""},
        FormCase{"HelpOfACommandWithoutOptions", {"help", "check"}, kExitSuccess,
                 {"Usage: kavro-cli [CABLE OPTIONS] check\n", "Example: kavro-cli --port /dev/parport1 check\n"},
                 {"Options:", "Commands:"}, ""},
        FormCase{"HelpAlone", {"help"}, kExitSuccess,
                 {"Usage: kavro-cli [CABLE OPTIONS] COMMAND [ARGUMENTS]\n", "Commands:\n  upgrade FILE",
                  "  help COMMAND\n", "Cable options", "Exit status"},
                 {"Example:"}, ""},
        FormCase{"Overview", {"--help"}, kExitSuccess,
                 {"Usage: kavro-cli [CABLE OPTIONS] COMMAND [ARGUMENTS]\n", "Commands:\n", "  blank-check\n",
                  "Simulator options"},
                 {"Example:"}, ""},
        FormCase{"HelpOfNoCommand", {"help", "load"}, kExitUsageOrFileError, {}, {},
                 std::string("kavro-cli: unknown command 'load'.\n") + kTryHelp},

        // The format of what read and info write.
        FormCase{"ReadToANameWithoutFormat", {"--simulate", "read", "out.srec"}, kExitUsageOrFileError, {}, {},
                 std::string("kavro-cli: the file out.srec names no format: give --format ihex or --format bin, "
                             "or end its name in .hex, .ihex, .ufw (Intel HEX) or .bin (raw bytes).\n") +
                     kTryHelp},
        FormCase{"ImageToANameWithoutFormat", {"info", "{ufw}", "--image", "fw.img"}, kExitUsageOrFileError, {},
                 {},
                 std::string("kavro-cli: the image fw.img names no format: give --format ihex or --format bin, "
                             "or end its name in .hex, .ihex, .ufw (Intel HEX) or .bin (raw bytes).\n") +
                     kTryHelp},
        FormCase{"ImageToStandardOutput", {"info", "{ufw}", "--image", "-"}, kExitUsageOrFileError, {}, {},
                 std::string("kavro-cli: the image - names no format: give --format ihex or --format bin, "
                             "or end its name in .hex, .ihex, .ufw (Intel HEX) or .bin (raw bytes).\n") +
                     kTryHelp},
        FormCase{"FormatThatIsNone", {"--simulate", "read", "fw.hex", "--format", "srec"}, kExitUsageOrFileError,
                 {}, {},
                 std::string("kavro-cli: --format takes ihex (Intel HEX) or bin (raw bytes), not 'srec'.\n") +
                     kTryHelp},
        FormCase{"FormatWithoutAnImage", {"info", "{ufw}", "--format", "bin"}, kExitUsageOrFileError, {}, {},
                 std::string("kavro-cli: --format goes with --image.\n") + kTryHelp},

        // Standard output holds the flash alone; the result goes to stderr.
        FormCase{"ReadToStandardOutput", {"--simulate", "read", "-"}, kExitSuccess, {":00000001FF\r\n"},
                 {"Flash read"}, "Flash read: 131072 bytes, written to standard output as Intel HEX.\n"},
        FormCase{"ReadToStandardOutputFails", {"--simulate", "--simulate-fault", "absent", "read", "-"},
                 kExitDeviceOrCheckFailed, {}, {}, "Can't find device!\n"},

        // A file that is plainly no Intel HEX; one that is, but broken.
        FormCase{"ElfFile", {"info", "{elf}"}, kExitUsageOrFileError, {}, {},
                 "kavro-cli: {elf}:1: this is not an Intel HEX file (a record starts with ':').\n"},
        FormCase{"ElfFileToUpgrade", {"--simulate", "upgrade", "{elf}"}, kExitUsageOrFileError, {}, {},
                 "kavro-cli: {elf}:1: this is not an Intel HEX file (a record starts with ':').\n"},

        // One form for every error: usage, file, cable, the system's own.
        FormCase{"UsageError", {"--direct-io", "--simulate", "check"}, kExitUsageOrFileError, {}, {},
                 std::string("kavro-cli: choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp or --simulate.\n") +
                     kTryHelp},
        FormCase{"MissingFile", {"--simulate", "verify", "{missing}"}, kExitUsageOrFileError, {}, {},
                 "kavro-cli: can't open the upgrade file {missing} (No such file or directory). Check the path "
                 "and the file's name.\n"},
        FormCase{"NoDataToProgram", {"--simulate", "upgrade", "{empty}"}, kExitUsageOrFileError, {}, {},
                 "kavro-cli: No data to program!\n"},
        FormCase{"CableThatCannotBeOpened", {"--port", "{missing}", "check"}, kExitUsageOrFileError, {}, {},
                 "kavro-cli: the cable cannot be used: Can't open the parallel port {missing} (No such file or "
                 "directory). Load the kernel's parallel-port drivers (modprobe parport_pc ppdev) and make sure "
                 "the port is enabled in the computer's firmware setup.\n"},
        // What the completion offers, from the program itself.
        FormCase{"CompletionWords", {"--completion-words"}, kExitSuccess,
                 {"file-extensions upgrade ufw hex\n", "file-extensions verify ufw hex\n",
                  "file-extensions info ufw hex\n", "values --format ihex bin\n",
                  "values --simulate-fault absent signature= unplug-after= stuck-miso=0 stuck-miso=1\n"},
                 {"file-extensions read"}, ""},
        // An outcome of the chip is the command's result, on stdout.
        FormCase{"OutcomeOfTheChip", {"--simulate", "--simulate-fault", "absent", "upgrade", "{ufw}"},
                 kExitDeviceOrCheckFailed, {"Can't find device!\n"}, {}, ""}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

}  // namespace
