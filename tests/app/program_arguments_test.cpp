// The window program's argument lines against what it makes of them: the
// cable and the options that go to Qt, or the exit status and the sentence.
#include "app/program_arguments.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cables/parallel/ppdev_cable.h"
#include "cables/simulator/simulator_cable.h"
#include "commands/exit_codes.h"
#include "tests/support/command_line_cases.h"
#include "tests/support/temp_folder.h"

using Args = std::vector<std::string>;

void PrintTo(const ProgramArguments& a, std::ostream* os) {
  *os << "cable " << a.cable.entry->name << " port '" << PpdevSettings(a.cable).path << "' state '"
      << SimulatorSettings(a.cable).state_path << "', Qt:";
  for (const std::string& option : a.qt_options) {
    *os << " " << option;
  }
}

namespace {

template <typename Change>
ProgramArguments With(Change change) {
  ProgramArguments arguments;
  change(arguments);
  return arguments;
}

struct ProgramCase {
  const char* name;
  Args line;
  ProgramArguments expected;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramArgumentsTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramArgumentsTest, OpensTheWindowWithWhatTheLineSays) {
  ExpectCommandLineRun(ParseProgramArguments, GetParam().line, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramArgumentsTest,
    ::testing::Values(
        ProgramCase{"NoneMeansTheFirstParallelPort", {}, {}},
        ProgramCase{"Port", {"--port", "/dev/parport1"},
                    With([](ProgramArguments& a) { PpdevSettings(a.cable).path = "/dev/parport1"; })},
        ProgramCase{"SimulatedWithState", {"--simulate=chip.bin"}, With([](ProgramArguments& a) {
                      a.cable.entry = &SimulatorCable();
                      SimulatorSettings(a.cable).state_path = "chip.bin";
                    })},
        ProgramCase{"QtOptionsGoToQt",
                    {"-platform", "offscreen", "--simulate", "-style=fusion", "-reverse", "-display", ":1"},
                    With([](ProgramArguments& a) {
                      a.cable.entry = &SimulatorCable();
                      a.qt_options = {"-platform", "offscreen", "-style=fusion", "-reverse", "-display", ":1"};
                    })},
        ProgramCase{"Report", {"--simulate", "--report", "bench.jsonl"},
                    With([](ProgramArguments& a) {
                      a.cable.entry = &SimulatorCable();
                      a.report = "bench.jsonl";
                    })},
        ProgramCase{"ValueBeginningWithADashThatIsNoOption", {"--trace", "-odd.txt"},
                    With([](ProgramArguments& a) { a.cable.trace_path = "-odd.txt"; })},
        ProgramCase{"SimulatorFaults", {"--simulate", "--simulate-fault", "absent", "--simulate-busy=lock=20"},
                    With([](ProgramArguments& a) {
                      a.cable.entry = &SimulatorCable();
                      SimulatorSettings(a.cable).faults.absent = true;
                      SimulatorSettings(a.cable).faults.busy.lock_ms = 20;
                    })}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

class ProgramEndTest : public ::testing::TestWithParam<CommandLineEnd> {};

TEST_P(ProgramEndTest, EndsBeforeAnyWindow) { ExpectCommandLineEnd(ParseProgramArguments, "kavro-upgrade", GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramEndTest,
    ::testing::Values(
        CommandLineEnd{"Help", {"--help"}, kExitSuccess, ""},
        CommandLineEnd{"ShortHelpAmongQtOptions", {"-platform", "offscreen", "-h"}, kExitSuccess, ""},
        CommandLineEnd{"Version", {"--simulate", "--version"}, kExitSuccess, ""},
        CommandLineEnd{"UnknownOption", {"--no-such-option"}, kExitUsageOrFileError,
                "unknown option '--no-such-option'"},
        CommandLineEnd{"UnknownSingleDashOption", {"-plat", "x"}, kExitUsageOrFileError, "unknown option '-plat'"},
        CommandLineEnd{"QtOptionAfterTheEnd", {"--", "-style"}, kExitUsageOrFileError, "unexpected argument '-style'"},
        CommandLineEnd{"AFile", {"fw.ufw"}, kExitUsageOrFileError, "unexpected argument 'fw.ufw'"},
        CommandLineEnd{"StateAfterASpace", {"--simulate", "chip.bin"}, kExitUsageOrFileError,
                "--simulate takes its state file after '=': --simulate=chip.bin"},
        CommandLineEnd{"BadPace", {"--pace=abc"}, kExitUsageOrFileError,
                "--pace takes a whole number of microseconds from 0 to 1000000, not 'abc'"},
        CommandLineEnd{"TwoCables", {"--simulate", "--direct-io"}, kExitUsageOrFileError,
                "choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp or --simulate"},
        CommandLineEnd{"FaultWithoutSimulator", {"--simulate-fault=absent"}, kExitUsageOrFileError,
                "--simulate-fault requires --simulate"},
        CommandLineEnd{"EmptyTraceDoesNotTakeTheSimulator", {"--trace=", "--simulate=sim.bin"},
                kExitUsageOrFileError, "--trace needs a value after '='"},
        CommandLineEnd{"EmptyReport", {"--report="}, kExitUsageOrFileError,
                "--report needs a value after '='"},
        CommandLineEnd{"EmptySimulateIsNoFreshChip", {"--simulate="}, kExitUsageOrFileError,
                "--simulate needs a value after '='"},
        CommandLineEnd{"AnEmptyConfigurationFileName", {"--config", ""}, kExitUsageOrFileError,
                "--config needs a value"},
        CommandLineEnd{"AFlagWithAValueThatIsNoWord", {"--simulate", "--wait=maybe"}, kExitUsageOrFileError,
                "--wait takes true or false, not 'maybe'"},
        CommandLineEnd{"QtOptionsLeaveTheValueMissing", {"--port", "-platform", "offscreen", "--simulate"},
                kExitUsageOrFileError, "--port needs a value, not the option '--simulate'"}),
    [](const ::testing::TestParamInfo<CommandLineEnd>& info) { return info.param.name; });

// The help and the version, whatever else the line or the configuration
// file holds.
class ProgramShownTest : public ::testing::TestWithParam<CommandLineEnd> {
 protected:
  BadConfigurationFile configuration_;
};

TEST_P(ProgramShownTest, ShowsItDespiteABadValueOrConfigurationFile) {
  ExpectCommandLineEnd(ParseProgramArguments, "kavro-upgrade", GetParam(), configuration_.Places());
}

INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, ProgramShownTest,
    ::testing::Values(
        CommandLineEnd{"Help", {"--help"}, kExitSuccess, "", "Usage: kavro-upgrade "},
        CommandLineEnd{"ShortHelpAfterABadValue", {"--vcc", "9", "-h"}, kExitSuccess, "", "Usage: kavro-upgrade "},
        CommandLineEnd{"VersionAfterABadValue", {"--pace=abc", "--version"}, kExitSuccess, "", "kavro-upgrade "},
        CommandLineEnd{"HelpAmongQtOptionsAndTwoCables", {"-platform", "offscreen", "--simulate", "--direct-io", "--help"},
                       kExitSuccess, "", "Usage: kavro-upgrade "}),
    [](const ::testing::TestParamInfo<CommandLineEnd>& info) { return info.param.name; });

class ProgramValueSlipTest : public ::testing::TestWithParam<ValueOption> {};

TEST_P(ProgramValueSlipTest, EndsNamingTheOptionInsteadOfTakingAWrongValue) {
  ExpectValueSlipsRefused(ParseProgramArguments, "kavro-upgrade", {}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(CableOptions, ProgramValueSlipTest, ::testing::ValuesIn(kCableValueOptions),
                         ValueOptionTestName);

TEST(ProgramHelpTest, ListsTheCableAndSimulatorOptions) {
  std::ostringstream out;
  std::ostringstream err;
  ParseProgramArguments({"--help"}, out, err);
  for (const char* text : {"Usage: kavro-upgrade", "--port DEVICE", "--direct-io", "--simulate[=STATE]",
                           "--trace FILE", "--pace MICROSECONDS", "--simulate-fault FAULT",
                           "--simulate-busy page=MS,erase=MS,lock=MS", "-h, --help", "--version",
                           "-platform offscreen"}) {
    EXPECT_NE(out.str().find(text), std::string::npos) << text;
  }
}

// The window honours the configuration file that kavro-cli reads: a bench
// starts it from the desktop menu on its cable.
class ProgramConfigurationTest : public ::testing::Test {
 protected:
  ProgramConfigurationTest() { std::filesystem::create_directories(folder_ / "kavro-upgrade"); }

  ProgramParse Parse(const std::string& file, const Args& line) {
    std::ofstream(places_.user_file) << file;
    return ParseProgramArguments(line, out_, err_, places_);
  }

  TempFolder folder_;
  const ConfigurationPlaces places_{(folder_ / "kavro-upgrade" / "kavro.conf").string(),
                                    (folder_ / "etc-kavro.conf").string()};
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ProgramConfigurationTest, TakesTheCableAndLeavesKavroClisOwnOptionsToIt) {
  const ProgramParse parse =
      Parse("# the bench\nsimulate = chip.bin\nvcc = 5\nverbose\nquiet = false\n", {"-platform", "offscreen"});
  ASSERT_TRUE(parse.arguments) << err_.str();
  ProgramArguments expected;
  expected.cable.entry = &SimulatorCable();
  // Beside the file, wherever the window was started.
  SimulatorSettings(expected.cable).state_path = (folder_ / "kavro-upgrade" / "chip.bin").string();
  expected.cable.supply_volts = 5.0;
  expected.qt_options = {"-platform", "offscreen"};
  expected.configuration_file = places_.user_file;
  EXPECT_EQ(*parse.arguments, expected);
  EXPECT_EQ(out_.str() + err_.str(), "");
}

TEST_F(ProgramConfigurationTest, TheCommandLineWinsWithItsCable) {
  const ProgramParse parse = Parse("simulate = chip.bin\nsimulate-busy = page=22\npace = 3\n", {"--port", "/dev/parport1"});
  ASSERT_TRUE(parse.arguments) << err_.str();
  ProgramArguments expected;
  PpdevSettings(expected.cable).path = "/dev/parport1";
  expected.cable.pace_microseconds = 3;
  expected.configuration_file = places_.user_file;
  EXPECT_EQ(*parse.arguments, expected);
}

TEST_F(ProgramConfigurationTest, NoConfigReadsNone) {
  const ProgramParse parse = Parse("simulate = chip.bin\n", {"--no-config"});
  ASSERT_TRUE(parse.arguments) << err_.str();
  EXPECT_EQ(*parse.arguments, ProgramArguments{});
}

TEST_F(ProgramConfigurationTest, ABadLineEndsTheProgramBeforeAnyWindow) {
  const ProgramParse parse = Parse("simulate\n\nvcc = 6\n", {});
  EXPECT_FALSE(parse.arguments);
  EXPECT_EQ(parse.exit_status, kExitUsageOrFileError);
  EXPECT_EQ(err_.str(), "kavro-upgrade: " + places_.user_file +
                            " line 3: --vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, "
                            "not '6'.\nTry 'kavro-upgrade --help' for more information.\n");
}

// Started from the desktop menu, the window would wait unseen on a FIFO
// that nobody writes to.
TEST_F(ProgramConfigurationTest, AFifoAtTheUsersPathEndsTheProgramAtOnce) {
  ASSERT_EQ(mkfifo(places_.user_file.c_str(), 0600), 0);
  std::ofstream(places_.system_file) << "simulate\n";
  const ProgramParse parse = ParseProgramArguments({}, out_, err_, places_);
  EXPECT_FALSE(parse.arguments);
  EXPECT_EQ(parse.exit_status, kExitUsageOrFileError);
  EXPECT_EQ(err_.str(), "kavro-upgrade: can't read the configuration file " + places_.user_file +
                            " (it is a pipe that nothing writes to). Mend it, name another file with --config "
                            "FILE, or give --no-config to read none.\nTry 'kavro-upgrade --help' for more "
                            "information.\n");
}

}  // namespace
