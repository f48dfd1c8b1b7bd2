#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

struct ArgumentsCase {
  std::string name;
  std::vector<std::string> args;
  CableOptions::Kind kind;
  std::string port_path;
  bool help;
  bool version;
  std::string error;
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLineTest, ParsesTheCableAndTheHelp) {
  const ArgumentsCase& c = GetParam();
  const ProgramArguments parsed = ParseProgramArguments(c.args);
  EXPECT_EQ(parsed.error ? Sentence(*parsed.error) : "", c.error);
  if (!c.error.empty()) {
    return;
  }
  EXPECT_EQ(parsed.cable.kind, c.kind);
  EXPECT_EQ(parsed.cable.port_path, c.port_path);
  EXPECT_EQ(parsed.help, c.help);
  EXPECT_EQ(parsed.version, c.version);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(
        ArgumentsCase{"NoneMeansTheFirstParallelPort", {}, CableOptions::Kind::Ppdev,
                      "/dev/parport0", false, false, ""},
        ArgumentsCase{"Port", {"--port", "/dev/parport1"}, CableOptions::Kind::Ppdev,
                      "/dev/parport1", false, false, ""},
        ArgumentsCase{"Simulated", {"--simulate"}, CableOptions::Kind::Simulated,
                      "/dev/parport0", false, false, ""},
        ArgumentsCase{"Help", {"--help"}, CableOptions::Kind::Ppdev, "/dev/parport0", true, false, ""},
        ArgumentsCase{"Version", {"--version"}, CableOptions::Kind::Ppdev, "/dev/parport0", false, true,
                      ""},
        ArgumentsCase{"HelpAmongOthers", {"--simulate", "--help"}, CableOptions::Kind::Simulated,
                      "/dev/parport0", true, false, ""},
        ArgumentsCase{"UnknownArgument", {"--simulate", "file.ufw"}, CableOptions::Kind::Ppdev,
                      "", false, false, "Unknown argument 'file.ufw'."},
        ArgumentsCase{"MissingValue", {"--trace"}, CableOptions::Kind::Ppdev, "", false, false,
                      "--trace needs a value."}),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; });

TEST(CommandLine, UsageNamesTheProgramAndEveryOption) {
  const std::string usage = UsageText("kavro-upgrade");
  for (const char* option : {"kavro-upgrade", "--port DEVICE", "--direct-io", "--simulate",
                             "--trace FILE", "--pace MICROSECONDS", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
