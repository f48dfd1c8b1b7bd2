// The main window's behaviour without a toolkit: what the model shows on a
// recording view, in order, and what reaches the chip.
#include "window_model/window_model.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device/exception.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "recording_view.h"
#include "sim/simulated_target.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kTwoSegmentFile =
    ":020000020000FC\n"
    ":0400100001020304E2\n"
    ":020000021000EC\n"
    ":02000000A1B2AB\n"
    ":00000001FF\n";
// 0x55 at 0x10030, in a record whose checksum is wrong.
constexpr const char* kChecksumFile = ":020000021000EC\r\n:0100300055FF\r\n";
constexpr const char* kChecksumLine =
    "Line 2 of the upgrade file: wrong checksum (the checksum is 0xFF, but the record's bytes "
    "need 0x7A)";
// A file whose second data byte is not a number.
constexpr const char* kBadRecordFile = ":02000000AAG7FF\n";

const Lines kLoadBegins{"gauge max 100", "lamp file-load busy", "messages", "open dialog"};
const Lines kLoadEnds{"lamp file-load idle", "messages"};

Lines Joined(std::initializer_list<Lines> parts) {
  Lines lines;
  for (const Lines& part : parts) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

class WindowModelTest : public testing::Test {
 protected:
  void SetUp() override {
    model.Create();
    view.lines.clear();
  }
  void TearDown() override { model.Destroy(); }

  std::string WriteFile(const std::string& name, const char* text) const {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void Load(const std::string& name, const char* text) {
    view.files.push_back(WriteFile(name, text));
    model.Load();
    view.lines.clear();
  }
  // A device command's boxes and lamps, without the gauge's steps.
  void LeaveOutProgress() {
    view.record_progress = false;
    view.record_processing = false;
  }

  VirtualClock clock;
  SimulatedTarget target{clock};
  InstalledPort on_target{target, clock};
  TempFolder folder;
  RecordingView view;
  WindowModel model{view};
};

TEST_F(WindowModelTest, CreationSetsTheLampsIdleAndClearsTheImages) {
  model.Destroy();
  view.lines.clear();
  const std::uint64_t writes = target.Counters().port_writes;
  model.Create();
  EXPECT_EQ(view.lines, (Lines{"lamp file-load idle", "lamp programming idle", "messages"}));
  EXPECT_GT(target.Counters().port_writes, writes) << "the target lines were released";
  ASSERT_NE(FlashImage, nullptr);
  EXPECT_TRUE(std::all_of(FlashImage, FlashImage + FlashSize, [](std::uint8_t b) { return b == 0xFF; }));
  model.Destroy();
  EXPECT_EQ(FlashImage, nullptr);
  model.Create();
}

TEST_F(WindowModelTest, LoadShowsItsLampGaugeAndBoxInOrder) {
  const struct {
    const char* name;
    std::optional<std::string> file;
    Lines shown;
  } cases[] = {
      {"cancelled", std::nullopt, {"gauge 0", "message box: Can't open file!"}},
      {"missing", (folder / "none.ufw").string(), {"gauge 0", "message box: Can't open file!"}},
      {"good", WriteFile("good.ufw", kTwoSegmentFile), {"gauge 100"}},
      {"checksum fault",
       WriteFile("checksum.ufw", kChecksumFile),
       {"gauge 100", std::string("message box: ") + kChecksumLine +
                         ". The file was loaded as it stands: check it before programming."}},
  };
  for (const auto& c : cases) {
    view.lines.clear();
    view.files = {c.file};
    model.Load();
    EXPECT_EQ(view.lines, Joined({kLoadBegins, c.shown, kLoadEnds})) << c.name;
  }
}

// A file that cannot be opened leaves the earlier load usable; one that
// stops part-way leaves nothing that may be programmed.
TEST_F(WindowModelTest, LoadRollsBackOnlyWhatItCouldNotOpen) {
  Load("good.ufw", kTwoSegmentFile);
  view.files = {(folder / "none.ufw").string()};
  model.Load();
  EXPECT_EQ(FlashImage[0x10000], 0xA1) << "rolled back";
  LeaveOutProgress();
  view.lines.clear();
  model.Programm();
  EXPECT_EQ(view.Boxes(), Lines{});
  EXPECT_EQ(target.Flash()[0x10000], 0xA1);

  view.files = {WriteFile("bad.ufw", kBadRecordFile)};
  EXPECT_THROW(model.Load(), Exception);
  target.Flash()[0x10000] = 0xFF;
  const std::uint64_t writes = target.Counters().port_writes;
  view.lines.clear();
  model.Programm();
  EXPECT_EQ(view.lines, Lines{"message box: No data to program!"});
  EXPECT_EQ(target.Counters().port_writes, writes);
}

TEST_F(WindowModelTest, ProgrammIsSilentOnSuccessAndDrivesItsLampAndTheGauge) {
  FlashImage[0x100] = 0x12;
  LeaveOutProgress();
  model.Programm();
  EXPECT_EQ(view.lines, (Lines{"lamp programming busy", "gauge max 256", "lamp programming idle"}));
  EXPECT_EQ(view.gauge_max, 256);
  EXPECT_EQ(view.gauge, 255);
  EXPECT_EQ(target.Flash()[0x100], 0x12);
  EXPECT_EQ(target.LockBits() & 0x06, 0) << "locked";
}

TEST_F(WindowModelTest, AFileWithChecksumFaultsIsProgrammedOnlyOnYes) {
  Load("checksum.ufw", kChecksumFile);
  LeaveOutProgress();
  const std::string question =
      std::string("question: ") + kChecksumLine + ". Program the device with the file as it stands?";
  const std::uint64_t writes = target.Counters().port_writes;
  model.Programm();
  EXPECT_EQ(view.lines, Lines{question}) << "No, the default: nothing else";
  EXPECT_EQ(target.Counters().port_writes, writes);

  view.lines.clear();
  view.answers = {true};
  model.Programm();
  EXPECT_EQ(view.Boxes(), Lines{question});
  EXPECT_EQ(target.Flash()[0x10030], 0x55);
}

TEST_F(WindowModelTest, TheChecksSayWhatTheyFoundAndLeaveTheLampsAlone) {
  LeaveOutProgress();
  model.CheckDevice();
  model.BlankCheck();
  model.Verify();
  EXPECT_EQ(view.lines, (Lines{"message box: Device : Mega103   - 1E 01 01", "gauge max 65536",
                               "message box: Device Blank", "gauge max 65536", "gauge max 4096",
                               "message box: Verifying OK"}));
}

TEST_F(WindowModelTest, AnUnusableCableIsShownAtStartAndInsteadOfEveryCommand) {
  const Error error{Error::Kind::Cable, "/dev/parport0", EACCES, {},
                    "Can't open the parallel port /dev/parport0", "Add your user to the lp group."};
  const std::string refusal = "message box: The cable cannot be used: " + Sentence(error);
  const std::string report = (folder / "report.jsonl").string();
  model.SetCableError(error);
  model.SetReport(report, "the parallel port");
  const std::uint64_t writes = target.Counters().port_writes;
  model.ShowStartUpBox();
  model.Programm();
  model.CheckDevice();
  EXPECT_EQ(view.lines, (Lines{refusal, refusal, refusal}));
  EXPECT_EQ(target.Counters().port_writes, writes);
  std::ifstream lines(report);
  std::string line;
  for (const char* command : {"upgrade", "check"}) {
    ASSERT_TRUE(std::getline(lines, line));
    const nlohmann::json record = nlohmann::json::parse(line);
    EXPECT_EQ(record["command"], command);
    EXPECT_EQ(record["outcome"], "cable_unusable");
    EXPECT_EQ(record["exit_status"], 2);
  }
}

TEST_F(WindowModelTest, NoStartUpBoxForACableThatOpened) {
  model.ShowStartUpBox();
  EXPECT_EQ(view.lines, Lines{});
}

TEST_F(WindowModelTest, ACommandAppendsItsLineToTheReport) {
  Load("good.ufw", kTwoSegmentFile);
  const std::string report = (folder / "report.jsonl").string();
  model.SetReport(report, "a simulated ATmega103 (a fresh chip)");
  model.Programm();
  std::ifstream lines(report);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const nlohmann::json record = nlohmann::json::parse(line);
  EXPECT_EQ(record["program"], "kavro-upgrade");
  EXPECT_EQ(record["command"], "upgrade");
  EXPECT_EQ(record["cable"], "a simulated ATmega103 (a fresh chip)");
  EXPECT_EQ(record["file"], (folder / "good.ufw").string());
  EXPECT_EQ(record["outcome"], "upgraded");
  EXPECT_EQ(record["message"], "Upgrade done");
  EXPECT_EQ(record["exit_status"], 0);
}

// The report may not be the upgrade file the next command would send.
TEST_F(WindowModelTest, AReportThatIsTheLoadedFileIsRefusedBeforeTheCommand) {
  Load("good.ufw", kTwoSegmentFile);
  model.SetReport((folder / "good.ufw").string(), "a simulated ATmega103 (a fresh chip)");
  const std::uint64_t writes = target.Counters().port_writes;
  model.Programm();
  ASSERT_EQ(view.lines.size(), 1U);
  EXPECT_TRUE(view.lines[0].starts_with("error box: Can't write the report to ")) << view.lines[0];
  EXPECT_EQ(target.Counters().port_writes, writes);
}

TEST_F(WindowModelTest, AClickWhileACommandRunsStartsNothing) {
  LeaveOutProgress();
  int messages = 0;
  view.during_messages = [&] {
    if (messages++ == 3) {
      model.Programm();
      model.Load();
      model.CheckDevice();
    }
  };
  model.Verify();
  EXPECT_EQ(view.lines, (Lines{"gauge max 65536", "gauge max 4096", "message box: Verifying OK"}));
  EXPECT_EQ(target.Counters().instructions.chip_erases, 0U);
}

TEST_F(WindowModelTest, TheCaptionNamesACableThatIsNotTheDefault) {
  model.ShowCableInCaption("");
  model.ShowCableInCaption("simulated chip s.bin");
  EXPECT_EQ(view.lines, (Lines{"caption: TEMBRO - Upgrading Tool",
                               "caption: TEMBRO - Upgrading Tool - simulated chip s.bin"}));
}

TEST_F(WindowModelTest, ExitQuitsAndLeavesThePortAlone) {
  const std::uint64_t writes = target.Counters().port_writes;
  model.Exit();
  EXPECT_EQ(view.lines, Lines{"quit"});
  EXPECT_EQ(target.Counters().port_writes, writes);
}

}  // namespace
