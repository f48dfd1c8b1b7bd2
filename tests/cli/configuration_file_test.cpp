// kavro-cli's configuration file in a folder of the test's own, as the
// user's and the system's: which file is read, what the command line
// replaces, and a bad file named with its line.
#include "command_line/configuration_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cables/gpio/gpio_cable.h"
#include "cables/parallel/direct_io_cable.h"
#include "cables/parallel/port_registers.h"
#include "cables/simulator/simulator_cable.h"
#include "cli/cli_command_line.h"
#include "cli/run_cli.h"
#include "commands/exit_codes.h"
#include "tests/support/temp_folder.h"

namespace {

using Args = std::vector<std::string>;

class ConfigurationFileTest : public ::testing::Test {
 protected:
  ConfigurationFileTest() {
    std::filesystem::create_directories(folder_ / "user" / "kavro-upgrade");
    std::filesystem::create_directories(folder_ / "etc");
  }

  static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  std::string Other() const { return (folder_ / "other.conf").string(); }

  CliParse Parse(const Args& line) {
    out_.str("");
    err_.str("");
    return ParseCliArguments(line, out_, err_, places_);
  }

  TempFolder folder_;
  const ConfigurationPlaces places_{(folder_ / "user" / "kavro-upgrade" / "kavro.conf").string(),
                                    (folder_ / "etc" / "kavro.conf").string()};
  std::ostringstream out_;
  std::ostringstream err_;
};

struct ReadCase {
  const char* name;
  std::optional<std::string> user_file;    // nullopt: none
  std::optional<std::string> system_file;  // nullopt: none
  Args line;
  std::function<void(CliArguments&)> expect;  // on `check`, from the defaults
  bool user_file_read;                        // else the system's, or none when neither exists
};

class ConfigurationReadTest : public ConfigurationFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ConfigurationReadTest, GivesWhatTheFileAndTheCommandLineSay) {
  const ReadCase& c = GetParam();
  if (c.user_file) {
    Write(places_.user_file, *c.user_file);
  }
  if (c.system_file) {
    Write(places_.system_file, *c.system_file);
  }
  Write(Other(), "pace = 7\n");
  Args line = c.line;
  for (std::string& argument : line) {
    if (argument == "OTHER") {
      argument = Other();
    }
  }
  const CliParse parsed = Parse(line);
  ASSERT_TRUE(parsed.arguments) << err_.str();
  CliArguments expected;
  c.expect(expected);
  // A relative path of the file is taken from the file's folder.
  const std::string user_folder = (folder_ / "user" / "kavro-upgrade").string() + "/";
  for (std::string* path : {&SimulatorSettings(expected.cable).state_path, &expected.cable.trace_path}) {
    if (path->starts_with("HERE/")) {
      path->replace(0, 5, user_folder);
    }
  }
  if (expected.configuration_file.empty()) {
    expected.configuration_file = c.user_file_read ? places_.user_file
                                  : c.system_file   ? places_.system_file
                                                    : "";
  } else if (expected.configuration_file == "OTHER") {
    expected.configuration_file = Other();
  } else if (expected.configuration_file == "NONE") {
    expected.configuration_file.clear();
  }
  EXPECT_TRUE(*parsed.arguments == expected) << "supply " << parsed.arguments->cable.supply_volts.value_or(0)
                                             << ", file " << parsed.arguments->configuration_file;
  EXPECT_EQ(out_.str() + err_.str(), "");
}

void Simulated(CliArguments& a, const std::string& state = "") {
  a.cable.entry = &SimulatorCable();
  SimulatorSettings(a.cable).state_path = state;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationReadTest,
    ::testing::Values(
        ReadCase{"TheUsersFile", "simulate = s.bin\nvcc = 5\n", std::nullopt, {"check"},
                 [](CliArguments& a) {
                   Simulated(a, "HERE/s.bin");
                   a.cable.supply_volts = 5.0;
                 },
                 true},
        ReadCase{"TheSystemsWhereTheUserHasNone", std::nullopt, "vcc = 3.3\n", {"check"},
                 [](CliArguments& a) { a.cable.supply_volts = 3.3; }, false},
        ReadCase{"TheUsersAloneWhereBothAre", "pace = 5\n", "vcc = 5\n", {"check"},
                 [](CliArguments& a) { a.cable.pace_microseconds = 5; }, true},
        ReadCase{"NeitherIsNone", std::nullopt, std::nullopt, {"check"}, [](CliArguments&) {}, false},
        ReadCase{"TheCommandLineWins", "vcc = 3.3\npace = 10\n", std::nullopt, {"--vcc", "5", "check"},
                 [](CliArguments& a) {
                   a.cable.supply_volts = 5.0;
                   a.cable.pace_microseconds = 10;
                 },
                 true},
        ReadCase{"ACableOnTheCommandLineReplacesTheFilesWithItsOptions",
                 "direct-io\nport-address = 0x278\n", std::nullopt, {"--simulate", "check"},
                 [](CliArguments& a) { Simulated(a); }, true},
        ReadCase{"TheFilesCableTakesItsOptionsFromTheCommandLine", "simulate = s.bin\n", std::nullopt,
                 {"--simulate-busy", "page=22", "check"},
                 [](CliArguments& a) {
                   Simulated(a, "HERE/s.bin");
                   SimulatorSettings(a.cable).faults.busy.page_ms = 22;
                 },
                 true},
        ReadCase{"TheFilesCableWithItsOwnOptions", "direct-io\nport-address = 0x278\n", std::nullopt, {"check"},
                 [](CliArguments& a) {
                   a.cable.entry = &DirectIoCable();
                   PortAddressSettings(a.cable).address = 0x278;
                 },
                 true},
        ReadCase{"QuietOnTheCommandLineReplacesVerbose", "verbose\n", std::nullopt, {"-q", "check"},
                 [](CliArguments& a) { a.verbosity = Verbosity::Quiet; }, true},
        ReadCase{"VerboseFromTheFile", "verbose = true\n", std::nullopt, {"check"},
                 [](CliArguments& a) { a.verbosity = Verbosity::Verbose; }, true},
        ReadCase{"FlagSetFalse", "wait = false\n", std::nullopt, {"check"}, [](CliArguments&) {}, true},
        ReadCase{"ARepeatedOptionTakesItsLastValueOrAll",
                 "pace = 1\nsimulate\nsimulate-fault = absent\npace = 2\nsimulate-fault = stuck-miso=1\n",
                 std::nullopt, {"check"},
                 [](CliArguments& a) {
                   Simulated(a);
                   a.cable.pace_microseconds = 2;
                   SimulatorSettings(a.cable).faults.absent = true;
                   SimulatorSettings(a.cable).faults.stuck_miso = true;
                 },
                 true},
        ReadCase{"ARepeatedFlagTakesItsLastValue", "simulate = a.bin\nverbose\nsimulate = b.bin\nverbose\n",
                 std::nullopt, {"check"},
                 [](CliArguments& a) {
                   Simulated(a, "HERE/b.bin");
                   a.verbosity = Verbosity::Verbose;
                 },
                 true},
        ReadCase{"CommentsAndBlankLines", "# the bench\n\n   vcc = 4.5   # its own header\n", std::nullopt,
                 {"check"}, [](CliArguments& a) { a.cable.supply_volts = 4.5; }, true},
        ReadCase{"AValueKeepsItsCommasAndSpaces",
                 "gpio = gpiochip0:25,10,11,9\ntrace = my trace.txt\n", std::nullopt, {"check"},
                 [](CliArguments& a) {
                   a.cable.entry = &GpioCable();
                   GpioSettings(a.cable) = {"gpiochip0", 25, 10, 11, 9};
                   a.cable.trace_path = "HERE/my trace.txt";
                 },
                 true},
        ReadCase{"AnOptionalValuesFlagWordsTurnItOnAndOff", "simulate = a.bin\nsimulate = false\nftdi = On\nftdi = no\n",
                 std::nullopt, {"check"}, [](CliArguments&) {}, true},
        ReadCase{"SimulateTrueIsAFreshChip", "simulate = yes\n", std::nullopt, {"check"},
                 [](CliArguments& a) { Simulated(a); }, true},
        ReadCase{"AWordInQuotesIsAValue", "simulate = 'off'\n", std::nullopt, {"check"},
                 [](CliArguments& a) { Simulated(a, "HERE/off"); }, true},
        ReadCase{"QuotesKeepWhatIsInside", "simulate\ntrace = \" run # 1 \"  # a comment\n", std::nullopt, {"check"},
                 [](CliArguments& a) {
                   Simulated(a);
                   a.cable.trace_path = "HERE/ run # 1 ";
                 },
                 true},
        ReadCase{"WindowsLineEndsAndSemicolonComments", "; the bench\r\nvcc = \"4.5\"\r\nwait # here\r\n", std::nullopt,
                 {"check"},
                 [](CliArguments& a) {
                   a.cable.supply_volts = 4.5;
                   a.cable.wait_for_cable = true;
                 },
                 true},
        ReadCase{"NoConfigReadsNone", "vcc = 5\n", "vcc = 4\n", {"--no-config", "check"},
                 [](CliArguments& a) { a.configuration_file = "NONE"; }, true},
        ReadCase{"ConfigReadsThatFileAlone", "vcc = 5\n", std::nullopt, {"--config", "OTHER", "check"},
                 [](CliArguments& a) {
                   a.cable.pace_microseconds = 7;
                   a.configuration_file = "OTHER";
                 },
                 true}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

struct BadFileCase {
  const char* name;
  std::string file;
  Args line;
  std::string problem;  // after "FILE ", without the full stop; FILE alone where no line is named
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

std::string Times(std::size_t count, const std::string& text) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) {
    all += text;
  }
  return all;
}

class BadConfigurationTest : public ConfigurationFileTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadConfigurationTest, IsAUsageErrorNamingTheFileAndTheLine) {
  const BadFileCase& c = GetParam();
  Write(places_.user_file, c.file);
  Args line = c.line;
  line.push_back("check");
  const CliParse parsed = Parse(line);
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(parsed.exit_status, kExitUsageOrFileError);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "kavro-cli: " + places_.user_file + " " + c.problem +
                            ".\nTry 'kavro-cli --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadConfigurationTest,
    ::testing::Values(
        BadFileCase{"UnknownOption", "# ok\nbogus = 1\n", {}, "line 2: unknown option 'bogus'"},
        BadFileCase{"ACommandsOption", "verify = false\n", {}, "line 1: unknown option 'verify'"},
        BadFileCase{"ACommand", "upgrade\n", {}, "line 1: unknown option 'upgrade'"},
        BadFileCase{"APositional", "FILE = fw.ufw\n", {}, "line 1: unknown option 'FILE'"},
        BadFileCase{"AShortName", "v = true\n", {}, "line 1: unknown option 'v'"},
        BadFileCase{"AColonInPlaceOfTheEquals", "trace: run1\n", {}, "line 1: unknown option 'trace: run1'"},
        BadFileCase{"ASection", "vcc = 5\n[upgrade]\nverify = false\n", {},
                    "line 2: the file takes the program's options alone, not '[upgrade]'"},
        BadFileCase{"ACommandsOptionByItsPath", "upgrade.verify = false\n", {},
                    "line 1: the file takes the program's options alone, not 'upgrade.verify = false'"},
        BadFileCase{"ABadValueOnItsLine", "# the bench\nvcc = 6\n", {},
                    "line 2: --vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, not '6'"},
        BadFileCase{"ABadValueOfARepeatedOption", "pace = 1\npace = x\n", {},
                    "lines 1, 2: --pace takes a whole number of microseconds from 0 to 1000000, not 'x'"},
        BadFileCase{"AnEmptyValueAlsoWhereTheCommandLineGivesItsCable", "port =\n", {"--simulate"},
                    "line 1: --port needs a value after '='"},
        BadFileCase{"NothingAfterTheEquals", "port =\n", {}, "line 1: --port needs a value after '='"},
        BadFileCase{"NoFreshChipFromAnEmptyState", "simulate =\n", {}, "line 1: --simulate needs a value after '='"},
        BadFileCase{"NoValueAtAll", "trace\n", {}, "line 1: --trace needs a value"},
        BadFileCase{"AnOptionAsTheValue", "trace = -q\n", {}, "line 1: --trace needs a value, not the option '-q'"},
        BadFileCase{"TheEndOfOptionsAsTheValue", "trace = --\n", {}, "line 1: --trace needs a value, not the option '--'"},
        BadFileCase{"AFlagThatIsNeitherTrueNorFalse", "wait = maybe\n", {},
                    "line 1: --wait takes true or false, not 'maybe'"},
        BadFileCase{"TheHelp", "help\n", {}, "line 1: --help cannot be set in a configuration file"},
        BadFileCase{"AnotherFile", "config = other.conf\n", {}, "line 1: --config cannot be set in a configuration file"},
        BadFileCase{"NoFile", "no-config\n", {}, "line 1: --no-config cannot be set in a configuration file"},
        BadFileCase{"TheCompletion", "completion-words\n", {},
                    "line 1: --completion-words cannot be set in a configuration file"},
        BadFileCase{"NotText", "vcc = 5\nsim" + std::string(1, '\0') + "ulate = a.bin\n", {},
                    "line 2: holds a NUL byte, which a text file does not"},
        BadFileCase{"ALongLineQuotedShort", std::string(300, '\xFF') + "\n", {},
                    "line 1: unknown option '" + Times(40, "\\xFF") + "...'"},
        BadFileCase{"ASimulatorOptionWithTheSimulatorOff", "simulate = off\nsimulate-busy = page=3\n", {},
                    "line 2: --simulate-busy requires --simulate"},
        BadFileCase{"ASimulatorOptionWithoutTheSimulator", "simulate-busy = page=3\n", {},
                    "line 1: --simulate-busy requires --simulate"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

TEST_F(ConfigurationFileTest, ABadValueOnTheCommandLineIsNotTheFilesLine) {
  Write(places_.user_file, "pace = 5\n");
  const CliParse parsed = Parse({"--pace", "abc", "check"});
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(err_.str(), "kavro-cli: --pace takes a whole number of microseconds from 0 to 1000000, not 'abc'.\n"
                        "Try 'kavro-cli --help' for more information.\n");
}

TEST_F(ConfigurationFileTest, ANamedFileThatIsNotThereIsAnError) {
  const CliParse parsed = Parse({"--config", Other(), "check"});
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(parsed.exit_status, kExitUsageOrFileError);
  EXPECT_EQ(err_.str(), "kavro-cli: can't read the configuration file " + Other() +
                            " (No such file or directory). Check the path and the file's name.\n"
                            "Try 'kavro-cli --help' for more information.\n");
}

TEST_F(ConfigurationFileTest, AFileFoundThatCannotBeReadIsAnErrorNotSkipped) {
  std::filesystem::create_directory(places_.user_file);
  Write(places_.system_file, "vcc = 5\n");
  const CliParse parsed = Parse({"check"});
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(err_.str(), "kavro-cli: can't read the configuration file " + places_.user_file +
                            " (Is a directory). That is a folder: give the path of a file.\n"
                            "Try 'kavro-cli --help' for more information.\n");
}

TEST_F(ConfigurationFileTest, TheHelpNeedsNoFile) {
  const CliParse parsed = Parse({"--config", Other(), "--help"});
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(parsed.exit_status, kExitSuccess);
  EXPECT_NE(out_.str().find("--no-config"), std::string::npos);
}

TEST_F(ConfigurationFileTest, NoConfigWithAFileNamedIsAnError) {
  Write(Other(), "vcc = 5\n");
  const CliParse parsed = Parse({"--no-config", "--config", Other(), "check"});
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(err_.str(), "kavro-cli: --config excludes --no-config.\nTry 'kavro-cli --help' for more information.\n");
}

TEST_F(ConfigurationFileTest, VerboseSaysWhichFileWasRead) {
  Write(places_.system_file, "simulate\n");
  for (const auto& [line, said] : {std::pair{Args{"-v", "check"}, true}, std::pair{Args{"check"}, false}}) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCli(line, out, err, places_), kExitSuccess) << err.str();
    EXPECT_EQ(err.str().find("Configuration file: " + places_.system_file + "\n") != std::string::npos, said)
        << err.str();
  }
}

// The file read is no output of the command it configures: the report,
// the trace, the state file, the flash or the image would leave the next
// run a file that is no configuration.
TEST_F(ConfigurationFileTest, NoOutputIsTheFileRead) {
  const std::string file = places_.user_file;
  const std::string upgrade = (folder_ / "fw.hex").string();
  Write(upgrade, ":01003000557A\n:00000001FF\n");
  for (const Args& line : {Args{"--report", file, "check"}, Args{"--trace", file, "check"},
                           Args{"--simulate=" + file, "upgrade", upgrade}, Args{"read", "--format", "ihex", file},
                           Args{"info", upgrade, "--format", "bin", "--image", file}}) {
    Write(file, "simulate\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCli(line, out, err, places_), kExitUsageOrFileError) << line[1];
    EXPECT_NE(err.str().find("(it is the configuration file " + file + ")"), std::string::npos)
        << err.str().substr(0, 200);
    std::ifstream kept(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}).substr(0, 100), "simulate\n") << line[1];
  }
}

TEST(ConfigurationPlacesTest, TheUsersFolderFromTheEnvironmentThenTheSystems) {
  const struct {
    const char* xdg_config_home;
    const char* home;
    const char* user_file;
  } table[] = {
      {"/x", "/h", "/x/kavro-upgrade/kavro.conf"},
      {nullptr, "/h", "/h/.config/kavro-upgrade/kavro.conf"},
      {"", "/h", "/h/.config/kavro-upgrade/kavro.conf"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const auto& row : table) {
    const ConfigurationPlaces places = ConfigurationPlacesFor(row.xdg_config_home, row.home, "/etc/kavro-upgrade");
    EXPECT_EQ(places.user_file, row.user_file) << (row.xdg_config_home ? row.xdg_config_home : "unset");
    EXPECT_EQ(places.system_file, "/etc/kavro-upgrade/kavro.conf");
  }
}

TEST(ConfigurationPlacesTest, WindowsTakesTheRoamingFolderThenProgramData) {
  const struct {
    std::optional<std::string> app_data;
    std::optional<std::string> program_data;
    ConfigurationPlaces places;
  } table[] = {
      {"C:\\Users\\b\\AppData\\Roaming", "C:\\ProgramData",
       {"C:\\Users\\b\\AppData\\Roaming\\kavro-upgrade\\kavro.conf", "C:\\ProgramData\\kavro-upgrade\\kavro.conf"}},
      {std::nullopt, "C:\\ProgramData", {"", "C:\\ProgramData\\kavro-upgrade\\kavro.conf"}},
      {"", "", {"", ""}},
      {std::nullopt, std::nullopt, {"", ""}},
  };
  for (const auto& row : table) {
    const ConfigurationPlaces places = WindowsConfigurationPlacesFor(row.app_data, row.program_data);
    EXPECT_EQ(places.user_file, row.places.user_file) << row.app_data.value_or("unset");
    EXPECT_EQ(places.system_file, row.places.system_file) << row.program_data.value_or("unset");
  }
}

}  // namespace
