// The window program's argument lines against what it makes of them: the
// cable and the options that go to Qt, or the exit status and the sentence.
#include "app/program_arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cables/ppdev_cable.h"
#include "cables/simulator_cable.h"
#include "commands/exit_codes.h"
#include "tests/support/command_line_cases.h"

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
        CommandLineEnd{"BadPace", {"--pace=abc"}, kExitUsageOrFileError,
                "--pace takes a whole number of microseconds from 0 to 1000000, not 'abc'"},
        CommandLineEnd{"TwoCables", {"--simulate", "--direct-io"}, kExitUsageOrFileError,
                "Choose one cable: --port, --direct-io, --gpio, --ftdi or --simulate"},
        CommandLineEnd{"FaultWithoutSimulator", {"--simulate-fault=absent"}, kExitUsageOrFileError,
                "--simulate-fault requires --simulate"},
        CommandLineEnd{"EmptyTraceDoesNotTakeTheSimulator", {"--trace=", "--simulate=sim.bin"},
                kExitUsageOrFileError, "--trace needs a value after '='"},
        CommandLineEnd{"EmptySimulateIsNoFreshChip", {"--simulate="}, kExitUsageOrFileError,
                "--simulate needs a value after '='"},
        CommandLineEnd{"QtOptionsLeaveTheValueMissing", {"--port", "-platform", "offscreen", "--simulate"},
                kExitUsageOrFileError, "--port needs a value, not the option '--simulate'"}),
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

}  // namespace
