// The window program's own options as a system without Qt's gives them:
// its usage line and footer in the help, and no toolkit's option taken.
#include "window_model/window_arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cables/simulator/simulator_cable.h"
#include "commands/exit_codes.h"
#include "tests/support/command_line_cases.h"
#include "tests/support/temp_folder.h"

namespace {

const WindowHelp kBareHelp{"Usage: kavro-upgrade [CABLE OPTIONS]", ""};

WindowArgumentsParse ParseBare(const std::vector<std::string>& line, std::ostream& out, std::ostream& err,
                               const ConfigurationPlaces& places) {
  return ParseWindowArguments(line, kBareHelp, out, err, places);
}

TEST(WindowArgumentsTest, TheHelpHasTheUsageLineItIsGivenAndNoToolkitsOptions) {
  std::ostringstream out;
  std::ostringstream err;
  const WindowArgumentsParse parse = ParseBare({"--help"}, out, err, {});
  EXPECT_FALSE(parse.arguments);
  EXPECT_EQ(parse.exit_status, kExitSuccess);
  EXPECT_TRUE(out.str().starts_with("Usage: kavro-upgrade [CABLE OPTIONS]\n")) << out.str();
  for (const char* text : {"--simulate[=STATE]", "--trace FILE", "--report FILE", "--config FILE", "--no-config"}) {
    EXPECT_NE(out.str().find(text), std::string::npos) << text;
  }
  EXPECT_EQ(out.str().find("Qt"), std::string::npos) << out.str();
  EXPECT_EQ(err.str(), "");
}

TEST(WindowArgumentsTest, AFooterFollowsTheOptions) {
  std::ostringstream out;
  std::ostringstream err;
  ParseWindowArguments({"-h"}, {"Usage: kavro-upgrade", "The last words."}, out, err);
  EXPECT_TRUE(out.str().ends_with("The last words.\n")) << out.str();
}

class WindowArgumentsEndTest : public ::testing::TestWithParam<CommandLineEnd> {};

TEST_P(WindowArgumentsEndTest, EndsBeforeAnyWindow) {
  ExpectCommandLineEnd(ParseBare, "kavro-upgrade", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WindowArgumentsEndTest,
    ::testing::Values(
        CommandLineEnd{"Version", {"--version"}, kExitSuccess, "", "kavro-upgrade "},
        // Without a toolkit that takes them first, Qt's options are nobody's.
        CommandLineEnd{"AQtOption", {"-platform", "offscreen"}, kExitUsageOrFileError, "unknown option '-platform'"},
        CommandLineEnd{"AFile", {"fw.ufw"}, kExitUsageOrFileError, "unexpected argument 'fw.ufw'"}),
    [](const ::testing::TestParamInfo<CommandLineEnd>& info) { return info.param.name; });

TEST(WindowArgumentsTest, TakesTheCableTheReportAndTheConfigurationFile) {
  const TempFolder folder;
  const ConfigurationPlaces places{(folder / "kavro.conf").string(), {}};
  std::ofstream(places.user_file) << "simulate = chip.bin\nverbose\n";
  std::ostringstream out;
  std::ostringstream err;
  const WindowArgumentsParse parse = ParseBare({"--report", "bench.jsonl"}, out, err, places);
  ASSERT_TRUE(parse.arguments) << err.str();
  WindowArguments expected;
  expected.cable.entry = &SimulatorCable();
  SimulatorSettings(expected.cable).state_path = (folder / "chip.bin").string();
  expected.report = "bench.jsonl";
  expected.configuration_file = places.user_file;
  EXPECT_EQ(*parse.arguments, expected);
  EXPECT_EQ(out.str() + err.str(), "");
}

}  // namespace
