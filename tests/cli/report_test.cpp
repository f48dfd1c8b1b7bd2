// --report: the line each device command appends, read back by the JSON
// library, in process on a simulated chip in virtual time, and by the built
// kavro-cli for what only processes show: a shared report, a full disk.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "kavro_version.h"
#include "platform/host_name.h"
#include "tests/support/temp_folder.h"

namespace {

using Json = nlohmann::json;

// One byte 0x55 at 0x30: one page to write.
constexpr const char* kOneByteFile = ":01003000557A\r\n";
// The SHA-256 of the 131072-byte image that file loads: 0xFF but 0x55 at 0x30.
constexpr const char* kOneByteImageSha256 =
    "722926b0b5f25df04cb8a9ed5c49fa5550c7b20b1ad4e34505d22d87ff98adbd";

std::vector<Json> ReportLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<Json> lines;
  std::string line;
  while (std::getline(file, line)) {
    lines.push_back(Json::parse(line));
  }
  return lines;
}

// 2026-12-24T23:10:05.123Z: each 9 of the pattern a digit.
bool IsUtcTime(const std::string& text) {
  const std::string pattern = "9999-99-99T99:99:99.999Z";
  if (text.size() != pattern.size()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) {
      return false;
    }
  }
  return true;
}

std::string LastLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::string last;
  while (std::getline(file, line)) {
    last = line;
  }
  return last;
}

class ReportTest : public SimulatedCliTest {
 protected:
  std::string Report() const { return (folder_ / "report.jsonl").string(); }
  std::string State() const { return (folder_ / "chip.bin").string(); }

  // Runs kavro-cli on the simulated chip with the report, and returns the
  // one line the run appended.
  Json RunReported(std::vector<std::string> arguments, CliRun* run = nullptr) {
    const std::size_t before = ReportLines(Report()).size();
    arguments.insert(arguments.begin(), {"--simulate=" + State(), "--report", Report()});
    const CliRun ran = RunKavroCli(arguments);
    if (run != nullptr) {
      *run = ran;
    }
    const std::vector<Json> lines = ReportLines(Report());
    EXPECT_EQ(lines.size(), before + 1) << ran.err;
    return lines.empty() ? Json() : lines.back();
  }

  TempFolder folder_;
};

TEST_F(ReportTest, AnUpgradeLineHasEveryKeyTheImageDigestAndItsPhasesInVirtualTime) {
  const std::string file = WriteUpgradeFile(kOneByteFile);
  const std::uint64_t start = clock_.Microseconds();
  CliRun run;
  const Json line = RunReported({"upgrade", file}, &run);
  const double elapsed = static_cast<double>(clock_.Microseconds() - start) / 1e6;

  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> keys = {"time",         "program",       "version",   "host",
                                         "command",      "cable",         "file",      "file_size",
                                         "image_sha256", "pages_written", "signature", "outcome",
                                         "message",      "exit_status",   "phases"};
  const std::string text = LastLine(Report());
  std::size_t at = 0;
  for (const std::string& key : keys) {
    ASSERT_TRUE(line.contains(key)) << key;
    at = text.find("\"" + key + "\":", at);
    EXPECT_NE(at, std::string::npos) << key << " in docs/report.md's order: " << text;
  }
  EXPECT_EQ(line.size(), keys.size()) << line;
  EXPECT_TRUE(IsUtcTime(line["time"].get<std::string>())) << line["time"];
  EXPECT_EQ(line["program"], "kavro-cli");
  EXPECT_EQ(line["version"], kKavroVersion);
  EXPECT_EQ(line["host"], HostName());
  EXPECT_EQ(line["command"], "upgrade");
  EXPECT_EQ(line["cable"], "a simulated ATmega103 (state file " + State() + ")");
  EXPECT_EQ(line["file"], file);
  EXPECT_EQ(line["file_size"], std::string(kOneByteFile).size());
  EXPECT_EQ(line["image_sha256"], kOneByteImageSha256);
  EXPECT_EQ(line["pages_written"], 1);
  EXPECT_EQ(line["signature"], "1e9701");
  EXPECT_EQ(line["outcome"], "upgraded");
  EXPECT_EQ(line["message"], "Upgrade done: 1 page written, device locked.");
  EXPECT_EQ(line["exit_status"], 0);

  const Json& phases = line["phases"];
  double phase_sum = 0;
  for (const char* phase : {"erasing", "writing", "verifying", "locking"}) {
    ASSERT_TRUE(phases.contains(phase)) << phases;
    phase_sum += phases[phase].get<double>();
  }
  EXPECT_GE(phases["erasing"].get<double>(), 0.112) << "at least the erase wait";
  EXPECT_GE(phases["writing"].get<double>(), 0.056) << "at least one page wait";
  EXPECT_GE(phases["locking"].get<double>(), 0.009) << "at least the lock-bit wait";
  EXPECT_LE(phase_sum, elapsed + 1e-9) << "the phases lie within the run's virtual time";
}

// What each device command puts in the keys that differ between them.
struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;  // FILE stands for the one-byte upgrade file
  const char* command;
  const char* outcome;
  int exit_status;
  bool has_file;
  bool has_signature;
};

class ReportCommandTest : public ReportTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(ReportCommandTest, NamesTheCommandItsOutcomeAndWhatItHad) {
  const CommandCase& c = GetParam();
  const std::string file = WriteUpgradeFile(kOneByteFile);
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    if (argument == "EMPTY") {
      arguments.push_back(WriteUpgradeFile(":00000001FF\r\n"));
    } else {
      arguments.push_back(argument == "FILE"  ? file
                          : argument == "OUT" ? Scratch(".bin")
                                              : argument);
    }
  }
  CliRun run;
  const Json line = RunReported(arguments, &run);

  EXPECT_EQ(run.status, c.exit_status) << run.err;
  EXPECT_EQ(line["command"], c.command);
  EXPECT_EQ(line["outcome"], c.outcome);
  EXPECT_EQ(line["exit_status"], c.exit_status);
  EXPECT_EQ(line["pages_written"], 0);
  EXPECT_EQ(line["file"].is_null(), !c.has_file) << line;
  EXPECT_EQ(line["image_sha256"].is_null(), !c.has_file) << line;
  EXPECT_EQ(line["signature"].is_null(), !c.has_signature) << line;
  // A text said on stderr comes in the program's error form.
  const std::string printed = run.out.empty() ? run.err : run.out;
  const std::string said = "kavro-cli: ";
  EXPECT_EQ(line["message"].get<std::string>() + "\n",
            printed.starts_with(said) ? printed.substr(said.size()) : printed);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReportCommandTest,
    testing::Values(
        CommandCase{"Check", {"check", "-q"}, "check", "found_mega103", 0, false, true},
        CommandCase{"BlankCheck", {"blank-check"}, "blank-check", "device_blank", 0, false, true},
        CommandCase{"Verify", {"verify", "FILE"}, "verify", "flash_mismatch", 1, true, true},
        CommandCase{"Read", {"read", "OUT"}, "read", "flash_read", 0, false, true},
        CommandCase{"AbsentChip",
                    {"--simulate-fault", "absent", "check", "-q"},
                    "check",
                    "device_not_found",
                    1,
                    false,
                    false},
        CommandCase{"NothingToProgram",
                    {"upgrade", "EMPTY"},
                    "upgrade",
                    "nothing_to_program",
                    2,
                    true,
                    false}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(ReportTest, AFileThatCannotBeLoadedIsAnOutcomelessLineWithTheError) {
  const std::string missing = Scratch(".ufw");
  CliRun run;
  const Json line = RunReported({"upgrade", missing}, &run);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(line["outcome"], nullptr);
  EXPECT_EQ(line["exit_status"], 2);
  EXPECT_EQ(line["file"], missing);
  EXPECT_EQ(line["file_size"], nullptr);
  EXPECT_EQ(line["image_sha256"], nullptr);
  EXPECT_EQ(line["message"].get<std::string>() + "\n", run.err);
}

TEST_F(ReportTest, ACableThatCannotBeOpenedIsItsOutcome) {
  const std::string port = (folder_ / "no-such-parport").string();
  const CliRun run = RunKavroCli({"--port", port, "--report", Report(), "check"});
  const std::vector<Json> lines = ReportLines(Report());
  ASSERT_EQ(lines.size(), 1U) << run.err;
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(lines[0]["outcome"], "cable_unusable");
  EXPECT_EQ(lines[0]["exit_status"], 2);
  EXPECT_EQ(lines[0]["cable"], "the parallel port " + port + " through the kernel's driver");
  // The message keeps the sentence as it stands; stderr gives it in the
  // program's error form.
  std::string message = lines[0]["message"].get<std::string>();
  ASSERT_FALSE(message.empty());
  message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  EXPECT_EQ("kavro-cli: " + message + "\n", run.err);
  EXPECT_EQ(lines[0]["signature"], nullptr);
}

TEST_F(ReportTest, IsNeverTheUpgradeFileTheStateFileOrTheTrace) {
  const std::string file = WriteUpgradeFile(kOneByteFile);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--report", file, "verify", file},
        {"--report", State(), "check"},
        {"--report", Scratch(".trace"), "--trace", Scratch(".trace"), "check"}}) {
    std::vector<std::string> all = {"--simulate=" + State()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const CliRun run = RunKavroCli(all);
    EXPECT_EQ(run.status, 2) << arguments[1];
    EXPECT_TRUE(run.err.starts_with("kavro-cli: can't write the report to " + arguments[1] + " (it is "))
        << run.err;
  }
  EXPECT_EQ(Contents(file), kOneByteFile) << "the upgrade file was left alone";
}

TEST_F(ReportTest, LinesAreAppendedToWhatTheReportHeld) {
  std::ofstream(Report()) << "{\"earlier\":true}\n";
  RunReported({"check"});
  RunReported({"blank-check"});
  const std::vector<Json> lines = ReportLines(Report());
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_EQ(lines[0]["earlier"], true);
  EXPECT_EQ(lines[1]["command"], "check");
  EXPECT_EQ(lines[2]["command"], "blank-check");
}

TEST(ReportOptionTest, IsAnOrdinaryLongOptionWithAValue) {
  const CliRun missing = RunKavroCli({"--simulate", "check", "--report"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.err.starts_with("kavro-cli: --report")) << missing.err;
  const CliRun empty = RunKavroCli({"--simulate", "check", "--report="});
  EXPECT_EQ(empty.status, 2);
  EXPECT_TRUE(empty.err.starts_with("kavro-cli: --report")) << empty.err;
}

// The built program, as a bench runs it.
class ReportProcessTest : public testing::Test {
 protected:
  int Shell(const std::string& command) {
    const int result = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(result)) << command;
    return WEXITSTATUS(result);
  }

  TempFolder folder_;
};

// Each of two programs checks its own chip over and over into one report:
// every line arrives whole, none torn or run into another.
TEST_F(ReportProcessTest, TwoProgramsAppendingAtOnceTearNoLine) {
  constexpr int kRunsEach = 25;
  const std::string report = (folder_ / "report.jsonl").string();
  std::string script;
  for (const char* chip : {"a", "b"}) {
    script += std::string("(for i in $(seq ") + std::to_string(kRunsEach) +
              "); do '" KAVRO_CLI_PATH "' -q --simulate='" + (folder_ / chip).string() +
              "' --report '" + report + "' check >/dev/null || exit 1; done) & " + chip + "=$!; ";
  }
  script += "wait $a && wait $b";
  ASSERT_EQ(Shell(script), 0);

  std::ifstream file(report);
  std::string line;
  int lines = 0;
  int from_a = 0;
  while (std::getline(file, line)) {
    ++lines;
    const Json parsed = Json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << "torn line " << lines << ": " << line;
    EXPECT_EQ(parsed["outcome"], "found_mega103");
    from_a += parsed["cable"].get<std::string>().ends_with("/a)") ? 1 : 0;
  }
  EXPECT_EQ(lines, 2 * kRunsEach);
  EXPECT_EQ(from_a, kRunsEach);
}

TEST_F(ReportProcessTest, AFullDiskFailsTheRunAfterTheCommand) {
  const std::string state = (folder_ / "chip.bin").string();
  const std::string out = (folder_ / "out").string();
  const std::string err = (folder_ / "err").string();
  const int status = Shell("'" KAVRO_CLI_PATH "' --simulate='" + state +
                           "' --report /dev/full check >'" + out + "' 2>'" + err + "'");
  std::ostringstream printed;
  printed << std::ifstream(out).rdbuf();
  std::ostringstream errors;
  errors << std::ifstream(err).rdbuf();
  EXPECT_EQ(status, 2);
  EXPECT_TRUE(printed.str().starts_with("Device : Mega103   - 1E 01 01\n")) << printed.str();
  EXPECT_EQ(errors.str(),
            "kavro-cli: can't write the report /dev/full (No space left on device). The disk is full: free "
            "some space or give a path on another disk.\n");
  EXPECT_EQ(std::filesystem::file_size(state), kStateFileSize) << "the chip was saved first";
}

}  // namespace
