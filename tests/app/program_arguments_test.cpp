// The window program's argument lines against what it makes of them: the
// cable and the options that go to Qt, or the exit status and the sentence.
#include "app/program_arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "commands/exit_codes.h"

using Args = std::vector<std::string>;

void PrintTo(const ProgramArguments& a, std::ostream* os) {
  *os << "cable " << static_cast<int>(a.cable.kind) << " port '" << a.cable.port_path << "' state '"
      << a.cable.state_path << "', Qt:";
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
  std::ostringstream out;
  std::ostringstream err;
  const ProgramParse parse = ParseProgramArguments(GetParam().line, out, err);
  ASSERT_TRUE(parse.arguments) << err.str();
  EXPECT_EQ(*parse.arguments, GetParam().expected);
  EXPECT_EQ(out.str() + err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramArgumentsTest,
    ::testing::Values(
        ProgramCase{"NoneMeansTheFirstParallelPort", {}, {}},
        ProgramCase{"Port", {"--port", "/dev/parport1"},
                    With([](ProgramArguments& a) { a.cable.port_path = "/dev/parport1"; })},
        ProgramCase{"SimulatedWithState", {"--simulate=chip.bin"}, With([](ProgramArguments& a) {
                      a.cable.kind = CableOptions::Kind::Simulated;
                      a.cable.state_path = "chip.bin";
                    })},
        ProgramCase{"QtOptionsGoToQt",
                    {"-platform", "offscreen", "--simulate", "-style=fusion", "-reverse", "-display", ":1"},
                    With([](ProgramArguments& a) {
                      a.cable.kind = CableOptions::Kind::Simulated;
                      a.qt_options = {"-platform", "offscreen", "-style=fusion", "-reverse", "-display", ":1"};
                    })},
        ProgramCase{"SimulatorFaults", {"--simulate", "--simulate-fault", "absent", "--simulate-busy=lock=20"},
                    With([](ProgramArguments& a) {
                      a.cable.kind = CableOptions::Kind::Simulated;
                      a.cable.faults.absent = true;
                      a.cable.faults.busy.lock_ms = 20;
                    })}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

struct EndCase {
  const char* name;
  Args line;
  int status;
  const char* problem;  // the usage error's sentence; empty for the help and the version
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEndTest, EndsBeforeAnyWindow) {
  std::ostringstream out;
  std::ostringstream err;
  const EndCase& c = GetParam();
  const ProgramParse parse = ParseProgramArguments(c.line, out, err);
  EXPECT_FALSE(parse.arguments);
  EXPECT_EQ(parse.exit_status, c.status);
  if (c.status == kExitSuccess) {
    EXPECT_FALSE(out.str().empty());
    EXPECT_EQ(err.str(), "");
  } else {
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), std::string("kavro-upgrade: ") + c.problem +
                             ".\nTry 'kavro-upgrade --help' for more information.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgramEndTest,
    ::testing::Values(
        EndCase{"Help", {"--help"}, kExitSuccess, ""},
        EndCase{"ShortHelpAmongQtOptions", {"-platform", "offscreen", "-h"}, kExitSuccess, ""},
        EndCase{"Version", {"--simulate", "--version"}, kExitSuccess, ""},
        EndCase{"UnknownOption", {"--no-such-option"}, kExitUsageOrFileError,
                "unknown option '--no-such-option'"},
        EndCase{"UnknownSingleDashOption", {"-plat", "x"}, kExitUsageOrFileError, "unknown option '-plat'"},
        EndCase{"QtOptionAfterTheEnd", {"--", "-style"}, kExitUsageOrFileError, "unexpected argument '-style'"},
        EndCase{"AFile", {"fw.ufw"}, kExitUsageOrFileError, "unexpected argument 'fw.ufw'"},
        EndCase{"BadPace", {"--pace=abc"}, kExitUsageOrFileError,
                "--pace takes a whole number of microseconds from 0 to 1000000, not 'abc'"},
        EndCase{"TwoCables", {"--simulate", "--direct-io"}, kExitUsageOrFileError,
                "Choose one cable: --port, --direct-io or --simulate"},
        EndCase{"FaultWithoutSimulator", {"--simulate-fault=absent"}, kExitUsageOrFileError,
                "--simulate-fault requires --simulate"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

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
