// Argument lines as a user types them, against what kavro-cli makes of
// them: the arguments it runs with, or the exit status and the sentence.
#include "cli/cli_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cables/cable_table.h"
#include "cables/ftdi/ftdi_cable.h"
#include "cables/gpio/gpio_cable.h"
#include "cables/parallel/direct_io_cable.h"
#include "cables/parallel/port_registers.h"
#include "cables/parallel/ppdev_cable.h"
#include "cables/simulator/simulator_cable.h"
#include "cables/spidev/spidev_cable.h"
#include "commands/exit_codes.h"
#include "tests/support/command_line_cases.h"

// Outside the anonymous namespace, where gtest looks for it.
void PrintTo(const CliArguments& a, std::ostream* os) {
  *os << "command " << static_cast<int>(a.command) << ", file '" << a.file << "', image '" << a.image
      << "', verify " << a.verify << ", ignore checksums " << a.ignore_checksums << ", verbosity "
      << static_cast<int>(a.verbosity) << ", cable " << a.cable.entry->name << " port '"
      << PpdevSettings(a.cable).path << "' state '" << SimulatorSettings(a.cable).state_path << "' trace '" << a.cable.trace_path
      << "' pace " << a.cable.pace_microseconds << ", faults " << (SimulatorSettings(a.cable).faults == SimulatorFaults{} ? "none" : "some");
}

namespace {

using Args = std::vector<std::string>;

CliArguments Command(CliCommand command, std::string file = {}) {
  CliArguments arguments;
  arguments.command = command;
  arguments.file = std::move(file);
  return arguments;
}

CliArguments Simulated(CliArguments arguments, std::string state = {}) {
  arguments.cable.entry = &SimulatorCable();
  SimulatorSettings(arguments.cable).state_path = std::move(state);
  return arguments;
}

CliArguments Ftdi(CliArguments arguments, FtdiChoice choice = {}) {
  arguments.cable.entry = &FtdiCable();
  FtdiSettings(arguments.cable) = std::move(choice);
  return arguments;
}

template <typename Change>
CliArguments With(CliArguments arguments, Change change) {
  change(arguments);
  return arguments;
}

struct ParsedCase {
  const char* name;
  Args line;
  CliArguments expected;
};

void PrintTo(const ParsedCase& c, std::ostream* os) { *os << c.name; }

class CliParsedTest : public ::testing::TestWithParam<ParsedCase> {};

TEST_P(CliParsedTest, RunsWithWhatTheLineSays) {
  ExpectCommandLineRun(ParseCliArguments, GetParam().line, GetParam().expected);
}

const CliArguments kUpgrade = Command(CliCommand::Upgrade, "fw.ufw");

INSTANTIATE_TEST_SUITE_P(
    Lines, CliParsedTest,
    ::testing::Values(
        ParsedCase{"Check", {"check"}, Command(CliCommand::Check)},
        ParsedCase{"BareFtdiLeavesTheCommand", {"--ftdi", "check"}, Ftdi(Command(CliCommand::Check))},
        ParsedCase{"FtdiBySerial", {"check", "--ftdi=A50285BI"}, Ftdi(Command(CliCommand::Check), {.device = "A50285BI"})},
        ParsedCase{"FtdiPinsAndMode", {"--ftdi=i:0403:6014", "--ftdi-pins", "7,3,5,6", "--ftdi-mode=bitbang", "check"},
                   Ftdi(Command(CliCommand::Check),
                        {.device = "i:0403:6014",
                         .pins = FtdiPins{.reset = 7, .clock = 3, .mosi = 5, .miso = 6},
                         .mode = FtdiMode::kBitbang})},
        ParsedCase{"MpsseMovesRes", {"--ftdi", "--ftdi-mode", "mpsse", "--ftdi-pins", "5,0,1,2", "check"},
                   Ftdi(Command(CliCommand::Check),
                        {.pins = FtdiPins{.reset = 5, .clock = 0, .mosi = 1, .miso = 2}, .mode = FtdiMode::kMpsse})},
        ParsedCase{"BareSimulateLeavesTheCommand", {"--simulate", "check"}, Simulated(Command(CliCommand::Check))},
        ParsedCase{"BareSimulateLeavesTheFile", {"verify", "--simulate", "fw.ufw"},
                   Simulated(Command(CliCommand::Verify, "fw.ufw"))},
        ParsedCase{"SimulateWithState", {"--simulate=chip.bin", "blank-check"},
                   Simulated(Command(CliCommand::BlankCheck), "chip.bin")},
        ParsedCase{"CableOptionsAfterTheCommand", {"check", "--simulate", "--trace", "t.txt"},
                   With(Simulated(Command(CliCommand::Check)), [](CliArguments& a) { a.cable.trace_path = "t.txt"; })},
        ParsedCase{"PortAsNextArgument", {"--port", "/dev/parport1", "check"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { PpdevSettings(a.cable).path = "/dev/parport1"; })},
        ParsedCase{"PortWithEquals", {"check", "--port=/dev/parport2"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { PpdevSettings(a.cable).path = "/dev/parport2"; })},
        ParsedCase{"DirectIo", {"--direct-io", "check"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { a.cable.entry = &DirectIoCable(); })},
        ParsedCase{"DirectIoAtAnotherAddress", {"--direct-io", "check", "--port-address", "0x278"},
                   With(Command(CliCommand::Check),
                        [](CliArguments& a) {
                          a.cable.entry = &DirectIoCable();
                          PortAddressSettings(a.cable).address = 0x278;
                        })},
        ParsedCase{"Gpio", {"--gpio", "gpiochip0:25,10,11,9", "check"},
                   With(Command(CliCommand::Check),
                        [](CliArguments& a) {
                          a.cable.entry = &GpioCable();
                          GpioSettings(a.cable) = {"gpiochip0", 25, 10, 11, 9};
                        })},
        ParsedCase{"Spidev", {"--spidev", "/dev/spidev0.0", "check", "--spi-reset=gpiochip0:25", "--sck-hz", "1000000"},
                   With(Command(CliCommand::Check),
                        [](CliArguments& a) {
                          a.cable.entry = &SpidevCable();
                          SpidevSettingsOf(a.cable) = {"/dev/spidev0.0", "gpiochip0", 25};
                          a.cable.sck_hz = 1'000'000;
                        })},
        ParsedCase{"Wait", {"--simulate=chip.bin", "--wait", "check"},
                   With(Simulated(Command(CliCommand::Check), "chip.bin"),
                        [](CliArguments& a) { a.cable.wait_for_cable = true; })},
        ParsedCase{"PaceBothForms", {"--pace", "7", "check", "--pace=25"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { a.cable.pace_microseconds = 25; })},
        ParsedCase{"Upgrade", {"upgrade", "fw.ufw"}, kUpgrade},
        ParsedCase{"NoVerifyBeforeTheFile", {"upgrade", "--no-verify", "fw.ufw"},
                   With(kUpgrade, [](CliArguments& a) { a.verify = false; })},
        ParsedCase{"TheLastOfVerifyAndNoVerifyCounts", {"upgrade", "fw.ufw", "--no-verify", "--verify"}, kUpgrade},
        ParsedCase{"IgnoreChecksums", {"upgrade", "fw.ufw", "--ignore-checksums"},
                   With(kUpgrade, [](CliArguments& a) { a.ignore_checksums = true; })},
        ParsedCase{"DashDashEndsTheOptions", {"upgrade", "--", "-odd.ufw"}, Command(CliCommand::Upgrade, "-odd.ufw")},
        ParsedCase{"ValueBeginningWithADashThatIsNoOption", {"--simulate", "--trace", "-odd.txt", "check"},
                   With(Simulated(Command(CliCommand::Check)), [](CliArguments& a) { a.cable.trace_path = "-odd.txt"; })},
        ParsedCase{"AnyValueAfterEquals", {"--simulate", "check", "--trace=-q"},
                   With(Simulated(Command(CliCommand::Check)), [](CliArguments& a) { a.cable.trace_path = "-q"; })},
        ParsedCase{"AnOptionsNameAfterTheEndOfOptions", {"upgrade", "--", "--trace="},
                   Command(CliCommand::Upgrade, "--trace=")},
        ParsedCase{"Verify", {"verify", "fw.ufw"}, Command(CliCommand::Verify, "fw.ufw")},
        ParsedCase{"InfoWithImage", {"info", "fw.ufw", "--image", "out.bin"},
                   With(Command(CliCommand::Info, "fw.ufw"), [](CliArguments& a) {
                     a.image = "out.bin";
                     a.format = FlashFormat::RawBytes;
                   })},
        ParsedCase{"Read", {"--simulate", "read", "chip.hex"}, Simulated(Command(CliCommand::Read, "chip.hex"))},
        ParsedCase{"Quiet", {"-q", "check"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { a.verbosity = Verbosity::Quiet; })},
        ParsedCase{"TheLastOfQuietAndVerboseCounts", {"-q", "check", "--verbose"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { a.verbosity = Verbosity::Verbose; })},
        ParsedCase{"FaultsAddUp",
                   {"--simulate", "--simulate-fault", "signature=1E9601", "check", "--simulate-fault=stuck-miso=0"},
                   With(Simulated(Command(CliCommand::Check)),
                        [](CliArguments& a) {
                          SimulatorSettings(a.cable).faults.signature = std::array<std::uint8_t, 3>{0x1E, 0x96, 0x01};
                          SimulatorSettings(a.cable).faults.stuck_miso = false;
                        })},
        ParsedCase{"FaultBeforeTheFile", {"--simulate", "upgrade", "--simulate-fault", "unplug-after=300", "fw.ufw"},
                   With(Simulated(kUpgrade), [](CliArguments& a) { SimulatorSettings(a.cable).faults.unplug_after = 300; })},
        ParsedCase{"Absent", {"--simulate", "--simulate-fault=absent", "check"},
                   With(Simulated(Command(CliCommand::Check)), [](CliArguments& a) { SimulatorSettings(a.cable).faults.absent = true; })},
        ParsedCase{"SupplyBetweenTheRows", {"--vcc", "4.5", "check"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { a.cable.supply_volts = 4.5; })},
        ParsedCase{"SupplyAtTheTop", {"check", "--vcc=5.5"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { a.cable.supply_volts = 5.5; })},
        ParsedCase{"LastSupplyCounts", {"--vcc", "3.3", "check", "--vcc", "3.2"},
                   With(Command(CliCommand::Check), [](CliArguments& a) { a.cable.supply_volts = 3.2; })},
        ParsedCase{"BusyTimes", {"--simulate", "--simulate-busy", "page=80,lock=2", "check"},
                   With(Simulated(Command(CliCommand::Check)),
                        [](CliArguments& a) {
                          SimulatorSettings(a.cable).faults.busy.page_ms = 80;
                          SimulatorSettings(a.cable).faults.busy.lock_ms = 2;
                        })},
        ParsedCase{"HelpAfterTheEndIsAFile", {"info", "--", "-h"}, Command(CliCommand::Info, "-h")}),
    [](const ::testing::TestParamInfo<ParsedCase>& info) { return info.param.name; });

class CliEndTest : public ::testing::TestWithParam<CommandLineEnd> {};

TEST_P(CliEndTest, EndsBeforeAnyCommandWithTheRightStatus) { ExpectCommandLineEnd(ParseCliArguments, "kavro-cli", GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Lines, CliEndTest,
    ::testing::Values(
        CommandLineEnd{"Help", {"--help"}, kExitSuccess, ""},
        CommandLineEnd{"ShortHelpAfterACommand", {"check", "-h"}, kExitSuccess, ""},
        CommandLineEnd{"Version", {"upgrade", "--version"}, kExitSuccess, ""},
        CommandLineEnd{"UnknownOption", {"--bogus"}, kExitUsageOrFileError, "unknown option '--bogus'"},
        CommandLineEnd{"UnknownOptionOfACommand", {"check", "--verify"}, kExitUsageOrFileError,
                "check: unknown option '--verify'"},
        CommandLineEnd{"ACommandsOptionBeforeIt", {"--simulate", "--no-verify", "upgrade", "f.ufw"},
                kExitUsageOrFileError, "--no-verify belongs to upgrade and goes after it"},
        CommandLineEnd{"ACommandsOptionWithItsValueBeforeIt", {"--image=out.bin", "info", "fw.ufw"},
                kExitUsageOrFileError, "--image belongs to info and goes after it"},
        CommandLineEnd{"AnotherCommandsOption", {"--image", "out.bin", "upgrade", "fw.ufw"},
                kExitUsageOrFileError, "upgrade: unknown option '--image'"},
        CommandLineEnd{"StateAfterASpace", {"--simulate", "chip.bin", "upgrade", "demo.ufw"}, kExitUsageOrFileError,
                "--simulate takes its state file after '=': --simulate=chip.bin"},
        CommandLineEnd{"StateAfterASpaceTakenAsTheCommandsFile",
                {"upgrade", "--simulate", "chip.bin", "demo.ufw"}, kExitUsageOrFileError,
                "--simulate takes its state file after '=': --simulate=chip.bin"},
        CommandLineEnd{"AFileTooManyAfterABareSimulatorIsNoState", {"--simulate", "upgrade", "a.ufw", "b.ufw"},
                kExitUsageOrFileError, "upgrade: unexpected argument 'b.ufw'"},
        CommandLineEnd{"AnOptionAfterTheEndOfACommandWithoutFiles", {"check", "--", "--simulate"},
                kExitUsageOrFileError, "check: unexpected argument '--simulate'"},
        CommandLineEnd{"AnOptionAfterTheEndOfACommandsFiles", {"upgrade", "fw.ufw", "--", "--simulate=s.bin"},
                kExitUsageOrFileError, "upgrade: unexpected argument '--simulate=s.bin'"},
        CommandLineEnd{"AFlagWithAValueThatIsNoWord", {"--wait=maybe", "check"}, kExitUsageOrFileError,
                "--wait takes true or false, not 'maybe'"},
        CommandLineEnd{"AShortFlagWithAValue", {"check", "-q=1"}, kExitUsageOrFileError,
                "-q takes no value, not '1'"},
        CommandLineEnd{"AnEmptyConfigurationFileName", {"--config", "", "check"}, kExitUsageOrFileError,
                "--config needs a value"},
        CommandLineEnd{"FtdiDeviceAfterASpace", {"--ftdi", "A50285BI", "check"}, kExitUsageOrFileError,
                "--ftdi takes its device after '=': --ftdi=A50285BI"},
        CommandLineEnd{"BeforeAnyCommandAWordMayBeAMistypedCommand", {"--simulate", "chek"},
                kExitUsageOrFileError, "unknown command 'chek'"},
        CommandLineEnd{"BadPace", {"--pace=abc", "check"}, kExitUsageOrFileError,
                "--pace takes a whole number of microseconds from 0 to 1000000, not 'abc'"},
        CommandLineEnd{"PaceTooLong", {"check", "--pace", "1000001"}, kExitUsageOrFileError,
                "--pace takes a whole number of microseconds from 0 to 1000000, not '1000001'"},
        CommandLineEnd{"NegativePace", {"--pace", "-3", "check"}, kExitUsageOrFileError,
                "--pace takes a whole number of microseconds from 0 to 1000000, not '-3'"},
        CommandLineEnd{"SckAboveTheChipsLimit", {"--sck-hz", "1500001", "check"}, kExitUsageOrFileError,
                "--sck-hz takes a clock in Hz from 1 to 1500000 (a quarter of the ATmega103's fastest "
                "crystal), not '1500001'"},
        CommandLineEnd{"SckZero", {"--sck-hz=0", "check"}, kExitUsageOrFileError,
                "--sck-hz takes a clock in Hz from 1 to 1500000 (a quarter of the ATmega103's fastest "
                "crystal), not '0'"},
        CommandLineEnd{"SupplyBelowTheTable", {"--vcc", "3.19", "check"}, kExitUsageOrFileError,
                "--vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '3.19'"},
        CommandLineEnd{"SupplyAboveTheChipsLimit", {"--vcc", "5.51", "check"}, kExitUsageOrFileError,
                "--vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '5.51'"},
        CommandLineEnd{"SupplyWithItsUnit", {"--vcc", "5V", "check"}, kExitUsageOrFileError,
                "--vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '5V'"},
        CommandLineEnd{"SupplyNotANumber", {"--vcc", "nan", "check"}, kExitUsageOrFileError,
                "--vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not 'nan'"},
        CommandLineEnd{"NegativeSupply", {"--vcc", "-5", "check"}, kExitUsageOrFileError,
                "--vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '-5'"},
        CommandLineEnd{"SupplyInMillivolts", {"--vcc", "5000", "check"}, kExitUsageOrFileError,
                "--vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '5000'"},
        CommandLineEnd{"MissingValue", {"check", "--trace"}, kExitUsageOrFileError, "--trace needs a value"},
        CommandLineEnd{"EmptyTraceDoesNotTakeTheSimulator", {"--trace=", "--simulate=sim.bin", "upgrade", "f.ufw"},
                kExitUsageOrFileError, "--trace needs a value after '='"},
        CommandLineEnd{"EmptyPortDoesNotTakeTheCommand", {"--port=", "check"}, kExitUsageOrFileError,
                "--port needs a value after '='"},
        CommandLineEnd{"EmptySimulateIsNoFreshChip", {"--simulate=", "check"}, kExitUsageOrFileError,
                "--simulate needs a value after '='"},
        CommandLineEnd{"FlagWithEmptyEquals", {"--simulate", "--wait=", "check"}, kExitUsageOrFileError,
                "--wait needs a value after '='"},
        CommandLineEnd{"QuietIsNoTraceFile", {"--simulate", "--trace", "-q", "check"}, kExitUsageOrFileError,
                "--trace needs a value, not the option '-q'"},
        CommandLineEnd{"ACommandsOptionIsNoFaultEither", {"--simulate", "upgrade", "--simulate-fault", "--no-verify", "f.ufw"},
                kExitUsageOrFileError, "--simulate-fault needs a value, not the option '--no-verify'"},
        CommandLineEnd{"PortAddressWithoutDirectIo", {"--port-address", "0x278", "check"},
                kExitUsageOrFileError, "--port-address goes with --direct-io"},
        CommandLineEnd{"BadPortAddress", {"--direct-io", "--port-address", "0x0", "check"},
                kExitUsageOrFileError,
                "--port-address takes a hexadecimal port address from 0x1 to 0xFFFD, such as 0x378, not "
                "'0x0'"},
        CommandLineEnd{"BadGpio", {"--gpio", "gpiochip0:25,10", "check"}, kExitUsageOrFileError,
                "--gpio takes CHIP:RES,MOSI,SCK,MISO, for example gpiochip0:25,10,11,9, not "
                "'gpiochip0:25,10'"},
        CommandLineEnd{"SpidevWithoutItsResetLine", {"--spidev", "/dev/spidev0.0", "check"}, kExitUsageOrFileError,
                "--spidev needs --spi-reset CHIP:LINE, the GPIO line wired to /RES: which chip and line "
                "carry it differs from board to board, so there is no safe default"},
        CommandLineEnd{"ResetLineWithoutSpidev", {"--simulate", "--spi-reset", "gpiochip0:25", "check"},
                kExitUsageOrFileError, "--spi-reset goes with --spidev"},
        CommandLineEnd{"BadResetLine", {"--spidev", "/dev/spidev0.0", "--spi-reset", "gpiochip0", "check"},
                kExitUsageOrFileError, "--spi-reset takes CHIP:LINE, for example gpiochip0:25, not 'gpiochip0'"},
        CommandLineEnd{"ResetLineBeyondAnyChip", {"--spidev", "/dev/spidev0.0", "--spi-reset", ":25", "check"},
                kExitUsageOrFileError, "--spi-reset takes CHIP:LINE, for example gpiochip0:25, not ':25'"},
        CommandLineEnd{"PaceOnTheSpiBus", {"--spidev", "/dev/spidev0.0", "--spi-reset", "gpiochip0:25", "--pace", "5", "check"},
                kExitUsageOrFileError,
                "--pace has no meaning for --spidev: the cable clocks whole instructions itself (set its "
                "clock with --sck-hz)"},
        CommandLineEnd{"PaceOnAnFtdiCable", {"--ftdi", "--pace", "5", "check"}, kExitUsageOrFileError,
                "--pace has no meaning for --ftdi: the cable clocks whole instructions itself (set its "
                "clock with --sck-hz)"},
        CommandLineEnd{"NoPaceOnAnFtdiCable", {"--ftdi", "--pace", "0", "check"}, kExitUsageOrFileError,
                "--pace has no meaning for --ftdi: the cable clocks whole instructions itself (set its "
                "clock with --sck-hz)"},
        CommandLineEnd{"SckOnTheSimulator", {"--simulate", "--sck-hz", "100000", "check"}, kExitUsageOrFileError,
                "--sck-hz has no meaning for --simulate: its SCK comes from the program's port accesses, "
                "one by one (slow them down with --pace)"},
        CommandLineEnd{"SckOnGpioLines", {"--gpio", "gpiochip0:25,10,11,9", "--sck-hz=250000", "check"},
                kExitUsageOrFileError,
                "--sck-hz has no meaning for --gpio: its SCK comes from the program's port accesses, one "
                "by one (slow them down with --pace)"},
        CommandLineEnd{"EmptySpidev", {"--spidev=", "--spi-reset", "gpiochip0:25", "check"}, kExitUsageOrFileError,
                "--spidev needs a value after '='"},
        CommandLineEnd{"GpioAndSimulator", {"--gpio", "gpiochip0:25,10,11,9", "--simulate", "check"},
                kExitUsageOrFileError, "choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp or --simulate"},
        CommandLineEnd{"TwoCables", {"--direct-io", "--simulate", "check"}, kExitUsageOrFileError,
                "choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp or --simulate"},
        CommandLineEnd{"PortAndSimulator", {"--port", "/dev/parport0", "check", "--simulate"}, kExitUsageOrFileError,
                "choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp or --simulate"},
        CommandLineEnd{"FtdiAndSimulator", {"--ftdi", "--simulate", "check"}, kExitUsageOrFileError,
                "choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp or --simulate"},
        CommandLineEnd{"EmptyFtdiIsNoChoice", {"--ftdi=", "check"}, kExitUsageOrFileError,
                "--ftdi needs a value after '='"},
        CommandLineEnd{"BadFtdiDevice", {"--ftdi=i:0403", "check"}, kExitUsageOrFileError,
                "--ftdi takes a serial number, i:VID:PID[:INDEX], s:VID:PID:SERIAL (VID and PID in "
                "hexadecimal, for example i:0403:6001) or d:ADDRESS, not 'i:0403'"},
        CommandLineEnd{"FtdiPinsWithoutFtdi", {"--ftdi-pins", "4,0,2,1", "check"}, kExitUsageOrFileError,
                "--ftdi-pins requires --ftdi"},
        CommandLineEnd{"FtdiModeWithoutFtdi", {"--ftdi-mode", "mpsse", "check"}, kExitUsageOrFileError,
                "--ftdi-mode requires --ftdi"},
        CommandLineEnd{"BadFtdiPins", {"--ftdi", "--ftdi-pins", "4,0,2,9", "check"}, kExitUsageOrFileError,
                "--ftdi-pins takes RES,SCK,MOSI,MISO as bits 0 to 7 of the chip's first port, for example "
                "4,0,2,1, not '4,0,2,9'"},
        CommandLineEnd{"FtdiPinTwice", {"--ftdi", "--ftdi-pins", "4,0,4,1", "check"}, kExitUsageOrFileError,
                "--ftdi-pins names bit 4 twice: each of RES, SCK, MOSI and MISO needs a pin of its own"},
        CommandLineEnd{"BadFtdiMode", {"--ftdi", "--ftdi-mode", "spi", "check"}, kExitUsageOrFileError,
                "--ftdi-mode takes bitbang or mpsse, not 'spi'"},
        CommandLineEnd{"MpsseCannotMoveSck", {"--ftdi", "--ftdi-pins", "4,0,2,1", "--ftdi-mode", "mpsse", "check"},
                kExitUsageOrFileError,
                "--ftdi-pins names 4,0,2,1, but in MPSSE mode SCK, MOSI and MISO are ADBUS0, 1 and 2 and "
                "cannot move: only RES may, for example 5,0,1,2"},
        CommandLineEnd{"FaultWithoutSimulator", {"--simulate-fault", "absent", "check"}, kExitUsageOrFileError,
                "--simulate-fault requires --simulate"},
        CommandLineEnd{"BusyWithoutSimulator", {"check", "--simulate-busy", "page=1"}, kExitUsageOrFileError,
                "--simulate-busy requires --simulate"},
        CommandLineEnd{"UnknownFault", {"--simulate", "--simulate-fault", "melted", "check"}, kExitUsageOrFileError,
                "--simulate-fault takes absent, signature=XXXXXX, unplug-after=N or stuck-miso=0|1, not "
                "'melted'"},
        CommandLineEnd{"ShortSignature", {"--simulate", "--simulate-fault", "signature=1E96", "check"},
                kExitUsageOrFileError,
                "--simulate-fault signature= takes three bytes as six hexadecimal digits, such as 1E9701, "
                "not '1E96'"},
        CommandLineEnd{"UnplugAfterWhat", {"--simulate", "--simulate-fault", "unplug-after=soon", "check"},
                kExitUsageOrFileError,
                "--simulate-fault unplug-after= takes a whole number of instructions, not 'soon'"},
        CommandLineEnd{"StuckAtTwo", {"--simulate", "--simulate-fault", "stuck-miso=2", "check"}, kExitUsageOrFileError,
                "--simulate-fault stuck-miso= takes 0 or 1, not '2'"},
        CommandLineEnd{"BusyEeprom", {"--simulate", "--simulate-busy", "page=5,eeprom=3", "check"}, kExitUsageOrFileError,
                "--simulate-busy takes page=MS,erase=MS,lock=MS (any of them, whole milliseconds up to 60000), "
                "not 'eeprom=3'"},
        CommandLineEnd{"NoCommand", {"--simulate"}, kExitUsageOrFileError, "no command given"},
        CommandLineEnd{"UnknownCommand", {"load", "x.ufw"}, kExitUsageOrFileError, "unknown command 'load'"},
        CommandLineEnd{"TwoCommands", {"check", "blank-check"}, kExitUsageOrFileError,
                "check: unexpected argument 'blank-check'"},
        CommandLineEnd{"ReadWithoutFile", {"read"}, kExitUsageOrFileError, "read needs the file to write"},
        CommandLineEnd{"UpgradeWithTwoFiles", {"upgrade", "a.ufw", "b.ufw"}, kExitUsageOrFileError,
                "upgrade: unexpected argument 'b.ufw'"},
        CommandLineEnd{"HelpOfAnUnknownCommand", {"help", "load"}, kExitUsageOrFileError, "unknown command 'load'"}),
    [](const ::testing::TestParamInfo<CommandLineEnd>& info) { return info.param.name; });

// The help and the version, whatever else the line or the configuration
// file holds: the help of the command the line names, else the program's.
class CliShownTest : public ::testing::TestWithParam<CommandLineEnd> {
 protected:
  BadConfigurationFile configuration_;
};

TEST_P(CliShownTest, ShowsItDespiteABadValueOrConfigurationFile) {
  ExpectCommandLineEnd(ParseCliArguments, "kavro-cli", GetParam(), configuration_.Places());
}

TEST_F(CliShownTest, TheConfigurationFileIsStillReadForACommand) {
  std::ostringstream out;
  std::ostringstream err;
  const CliParse parsed = ParseCliArguments({"check"}, out, err, configuration_.Places());
  EXPECT_EQ(parsed.exit_status, kExitUsageOrFileError);
  EXPECT_NE(err.str().find("line 1: unknown option 'bogus'"), std::string::npos) << err.str();
}

constexpr const char* kProgramHelp = "Usage: kavro-cli [CABLE OPTIONS] COMMAND [ARGUMENTS]\n";

INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, CliShownTest,
    ::testing::Values(
        CommandLineEnd{"Help", {"--help"}, kExitSuccess, "", kProgramHelp},
        CommandLineEnd{"ShortHelp", {"-h"}, kExitSuccess, "", kProgramHelp},
        CommandLineEnd{"Version", {"--version"}, kExitSuccess, "", "kavro-cli "},
        CommandLineEnd{"HelpCommand", {"help"}, kExitSuccess, "", kProgramHelp},
        CommandLineEnd{"CommandHelp", {"upgrade", "--help"}, kExitSuccess, "",
                       "Usage: kavro-cli [CABLE OPTIONS] upgrade FILE"},
        CommandLineEnd{"HelpCommandOfACommand", {"help", "verify"}, kExitSuccess, "",
                       "Usage: kavro-cli [CABLE OPTIONS] verify FILE\n"},
        CommandLineEnd{"HelpAfterABadValue", {"--vcc", "9", "upgrade", "--help"}, kExitSuccess, "",
                       "Usage: kavro-cli [CABLE OPTIONS] upgrade FILE"},
        CommandLineEnd{"HelpCommandAfterABadValue", {"--pace=abc", "help", "read"}, kExitSuccess, "",
                       "Usage: kavro-cli [CABLE OPTIONS] read FILE"},
        CommandLineEnd{"HelpBeforeTheCommand", {"-h", "--sck-hz", "0", "blank-check"}, kExitSuccess, "",
                       "Usage: kavro-cli [CABLE OPTIONS] blank-check\n"},
        CommandLineEnd{"AValueNamesNoCommand", {"--trace", "check", "info", "-h"}, kExitSuccess, "",
                       "Usage: kavro-cli [CABLE OPTIONS] info FILE"},
        CommandLineEnd{"HelpWithAnUnreadableConfigurationFile", {"--config", "no/such.conf", "--help"},
                       kExitSuccess, "", kProgramHelp},
        CommandLineEnd{"VersionAmongTwoCables", {"--simulate", "--direct-io", "check", "--version"},
                       kExitSuccess, "", "kavro-cli "}),
    [](const ::testing::TestParamInfo<CommandLineEnd>& info) { return info.param.name; });

class CliValueSlipTest : public ::testing::TestWithParam<ValueOption> {};

TEST_P(CliValueSlipTest, EndsNamingTheOptionInsteadOfTakingAWrongValue) {
  ExpectValueSlipsRefused(ParseCliArguments, "kavro-cli", {"info", "fw.ufw"}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(CableOptions, CliValueSlipTest, ::testing::ValuesIn(kCableValueOptions), ValueOptionTestName);
INSTANTIATE_TEST_SUITE_P(CommandOptions, CliValueSlipTest, ::testing::Values(ValueOption{"--image", true}),
                         ValueOptionTestName);

TEST(CliHelpTest, ListsEveryCommandAndOption) {
  std::ostringstream out;
  std::ostringstream err;
  ParseCliArguments({"--help"}, out, err);
  for (const char* text :
       {"upgrade FILE [--verify|--no-verify] [--ignore-checksums]", "verify FILE", "blank-check", "check",
        "info FILE [--image OUT.bin]", "read FILE", "-q, --quiet", "-v, --verbose", "--port DEVICE",
        "--direct-io", "--simulate[=STATE]", "--trace FILE", "--pace MICROSECONDS", "--simulate-fault FAULT",
        "signature=XXXXXX", "unplug-after=N", "stuck-miso=0|1", "absent",
        "--simulate-busy page=MS,erase=MS,lock=MS", "-h, --help", "--version", "Exit status"}) {
    EXPECT_NE(out.str().find(text), std::string::npos) << text;
  }
}

TEST(CliHelpTest, TheCablesCommandNamesEveryCableOfTheTable) {
  std::ostringstream out;
  std::ostringstream err;
  ParseCliArguments({"help", "cables"}, out, err);
  std::string text = out.str();
  std::replace(text.begin(), text.end(), '\n', ' ');
  EXPECT_NE(text.find(": " + CableNames() + ". Needs no device."), std::string::npos) << out.str();
}

// What the bash completion asks for; the cables' own options are the cable
// table's test.
TEST(CliCompletionWordsTest, NameTheCommandsThoseTakingAFileAndTheirOptionsOutsideTheHelp) {
  std::ostringstream out;
  std::ostringstream err;
  const CliParse parsed = ParseCliArguments({"--completion-words"}, out, err);
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(parsed.exit_status, kExitSuccess);
  EXPECT_EQ(err.str(), "");
  for (const char* line :
       {"commands upgrade verify blank-check check info read cables help\n", "file-commands upgrade verify info read\n",
        "file-value-options --image --config --simulate= --trace --report\n", "device-value-options --port --spidev --arduino-isp\n",
        "command-options upgrade --verify --no-verify --ignore-checksums\n", "command-options info --image --format\n", "command-options read --format\n",
        "file-extensions upgrade ufw hex\n", "file-extensions verify ufw hex\n", "file-extensions info ufw hex\n",
        "values --format ihex bin\n", "values --ftdi-mode bitbang mpsse\n",
        "values --simulate-fault absent signature= unplug-after= stuck-miso=0 stuck-miso=1\n"}) {
    EXPECT_NE(out.str().find(line), std::string::npos) << line << out.str();
  }
  EXPECT_EQ(out.str().find("--completion-words"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("file-extensions read"), std::string::npos) << "read writes its file";

  std::ostringstream help;
  ParseCliArguments({"--help"}, help, err);
  EXPECT_EQ(help.str().find("--completion-words"), std::string::npos);
}

}  // namespace
