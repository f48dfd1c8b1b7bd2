// One device command from its files to its report line, as every front end
// runs it: what ends it where, what it says, and what the line holds.
#include "commands/device_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/read_back_commands.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/recording_panel.h"
#include "tests/support/temp_folder.h"

namespace {

const Error kPortGone{Error::Kind::Cable, "/dev/parport0", ENODEV, {}, "Can't write to the parallel port /dev/parport0", "Check the cable."};
const Error kFlashNotWritten{Error::Kind::WriteImage, "flash.hex", ENOSPC, {}, {}, {}};

// A front end that notes what the run asks of it, in order.
class RecordingFrontEnd final : public DeviceCommandFrontEnd {
 public:
  std::optional<int> TakeUpgradeFile(RunRecord& record) override {
    said.push_back("take file");
    if (file_refused) {
      record.message = "fw.ufw:3: a bad record.";
      return 2;
    }
    return std::nullopt;
  }
  Panel& Shown() override { return panel; }
  std::map<Panel::Phase, std::uint64_t> EndShown(const RunRecord&) override {
    said.push_back("end shown");
    return {{Panel::Phase::Reading, 7}};
  }
  void ShowCableUnusable(const Error& error) override { said.push_back("unusable: " + Sentence(error)); }
  void ShowError(const Error& error) override { said.push_back("error: " + Sentence(error)); }
  int EndingStatus(int status, const RunRecord&) override {
    said.push_back("ending " + std::to_string(status));
    return ending_status ? *ending_status : status;
  }
  std::string Message(const RunRecord&) override { return "as shown"; }
  void WaitingForReport() override { said.push_back("waiting"); }
  void ReportWritten() override { said.push_back("written"); }

  RecordingPanel panel;
  std::vector<std::string> said;
  bool file_refused = false;
  std::optional<int> ending_status;
};

class DeviceCommandTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AllocImages()); }
  void TearDown() override { FreeImages(); }

  DeviceCommand Check() {
    return {.program = "kavro-cli",
            .command = "check",
            .report = report.string(),
            .files = {ReportInUse(report.string())},
            .cable = {.open = [this] {
                        ++opened;
                        return unusable;
                      },
                      .describe = [] { return std::string("a simulated ATmega103"); },
                      .take_failure = [this] { return failure; },
                      .finish = [] { return std::vector<Error>(); }},
            .work = [](CableWatchingPanel& panel, RunRecord&) -> std::optional<CommandOutcome> {
              return CheckDevice(panel);
            }};
  }
  // The report's lines as JSON.
  std::vector<nlohmann::json> Lines() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(report);
    for (std::string line; std::getline(in, line);) {
      lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
  }

  TempFolder folder;
  std::filesystem::path report = folder / "r.jsonl";
  VirtualClock clock;
  SimulatedTarget target{clock};
  InstalledPort on_target{target, clock};
  RecordingFrontEnd front_end;
  std::optional<Error> unusable;
  std::optional<Error> failure;
  int opened = 0;
};

TEST_F(DeviceCommandTest, ACommandThatRanEndsWithItsLine) {
  EXPECT_EQ(RunDeviceCommand(Check(), front_end), 0);
  EXPECT_EQ(front_end.said, (std::vector<std::string>{"take file", "end shown", "ending 0", "written"}));
  const std::vector<nlohmann::json> lines = Lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0]["program"], "kavro-cli");
  EXPECT_EQ(lines[0]["command"], "check");
  EXPECT_EQ(lines[0]["cable"], "a simulated ATmega103");
  EXPECT_EQ(lines[0]["message"], "as shown") << "the front end's words for what it showed";
  EXPECT_EQ(lines[0]["exit_status"], 0);
}

// The line holds the status the program ends with, which the front end
// decides (a signal, an output that failed), not the command's.
TEST_F(DeviceCommandTest, TheLineHoldsTheStatusTheFrontEndEndsWith) {
  front_end.ending_status = 143;
  EXPECT_EQ(RunDeviceCommand(Check(), front_end), 0) << "the run's own status, for the front end to end with";
  ASSERT_EQ(Lines().size(), 1U);
  EXPECT_EQ(Lines()[0]["exit_status"], 143);
}

// An output that is another of the command's files: nothing is opened,
// nothing recorded, and the report it would have overwritten is untouched.
TEST_F(DeviceCommandTest, ARefusedOutputEndsTheRunBeforeAnythingElse) {
  DeviceCommand command = Check();
  command.files.push_back({FileInUse::Use::Input, report.string(), "the upgrade file " + report.string(), {},
                           Error::Kind::OpenUpgradeFile});
  EXPECT_EQ(RunDeviceCommand(command, front_end), 2);
  ASSERT_EQ(front_end.said.size(), 1U);
  EXPECT_TRUE(front_end.said[0].starts_with("error: ")) << front_end.said[0];
  EXPECT_EQ(opened, 0);
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(DeviceCommandTest, AFileThatMayNotReachTheDeviceEndsTheRunBeforeTheCable) {
  front_end.file_refused = true;
  EXPECT_EQ(RunDeviceCommand(Check(), front_end), 2);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(front_end.said, (std::vector<std::string>{"take file", "ending 2", "written"}));
  ASSERT_EQ(Lines().size(), 1U);
  EXPECT_EQ(Lines()[0]["message"], "fw.ufw:3: a bad record.") << "the reason the file gave, kept";
  EXPECT_EQ(Lines()[0]["outcome"], nullptr);
}

TEST_F(DeviceCommandTest, ACableThatCannotBeUsedIsSaidAndRecorded) {
  unusable = kPortGone;
  EXPECT_EQ(RunDeviceCommand(Check(), front_end), 2);
  EXPECT_EQ(front_end.said,
            (std::vector<std::string>{"take file", "unusable: " + Sentence(kPortGone), "ending 2", "written"}));
  ASSERT_EQ(Lines().size(), 1U);
  EXPECT_EQ(Lines()[0]["outcome"], "cable_unusable");
  EXPECT_TRUE(front_end.panel.outcomes.empty());
}

// What the chip gave is kept only from a run that succeeded on a cable
// that failed nothing; a port failure is said after what was shown.
TEST_F(DeviceCommandTest, APortFailureFailsTheRunAndKeepsNothing) {
  failure = kPortGone;
  DeviceCommand command = Check();
  int kept = 0;
  command.keep = [&] {
    ++kept;
    return std::optional<Error>();
  };
  EXPECT_EQ(RunDeviceCommand(command, front_end), 2);
  EXPECT_EQ(kept, 0);
  EXPECT_EQ(front_end.said, (std::vector<std::string>{"take file", "end shown", "error: " + Sentence(kPortGone),
                                                      "ending 2", "written"}));
  EXPECT_EQ(Lines()[0]["outcome"], "cable_failed");
}

TEST_F(DeviceCommandTest, AResultThatCannotBeKeptFailsTheRun) {
  DeviceCommand command = Check();
  command.keep = [] { return std::optional<Error>(kFlashNotWritten); };
  EXPECT_EQ(RunDeviceCommand(command, front_end), 2);
  EXPECT_EQ(front_end.said, (std::vector<std::string>{"take file", "end shown", "error: " + Sentence(kFlashNotWritten),
                                                      "ending 2", "written"}));
  EXPECT_EQ(Lines()[0]["exit_status"], 2);
}

TEST_F(DeviceCommandTest, WorkThatDidNotStartLeavesNoLine) {
  DeviceCommand command = Check();
  command.work = [](CableWatchingPanel&, RunRecord&) { return std::optional<CommandOutcome>(); };
  EXPECT_EQ(RunDeviceCommand(command, front_end), std::nullopt);
  EXPECT_EQ(front_end.said, std::vector<std::string>{"take file"});
  EXPECT_FALSE(std::filesystem::exists(report));
}

// A report that cannot take the line fails the run once the command has
// ended; the front end is not told the line is written.
TEST_F(DeviceCommandTest, AReportThatCannotBeWrittenFailsTheRun) {
  std::filesystem::create_directory(report);
  DeviceCommand command = Check();
  command.files.clear();
  EXPECT_EQ(RunDeviceCommand(command, front_end), 2);
  ASSERT_EQ(front_end.said.size(), 4U);
  EXPECT_TRUE(front_end.said[3].starts_with("error: ")) << front_end.said[3];
}

TEST_F(DeviceCommandTest, WithoutAReportTheRunEndsAfterItsStatus) {
  DeviceCommand command = Check();
  command.report.clear();
  command.files.clear();
  EXPECT_EQ(RunDeviceCommand(command, front_end), 0);
  EXPECT_EQ(front_end.said, (std::vector<std::string>{"take file", "end shown", "ending 0"}));
}

}  // namespace
