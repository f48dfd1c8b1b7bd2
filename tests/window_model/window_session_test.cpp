// The window program's cable around its windows: the outputs refused
// before anything opens, the cable opened and named, its state kept at
// the end.
#include "window_model/window_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cables/simulator/simulator_cable.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "recording_view.h"
#include "tests/support/temp_folder.h"

namespace {

class WindowSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallClock(&clock);
    options.entry = &SimulatorCable();
    SimulatorSettings(options).state_path = state;
  }
  void TearDown() override { InstallClock(nullptr); }

  VirtualClock clock;
  TempFolder folder;
  const std::string state = (folder / "chip.bin").string();
  CableOptions options;
  RecordingView view;
};

TEST_F(WindowSessionTest, NoOutputMayBeAnotherOfTheProgramsFiles) {
  const std::string configuration = (folder / "k.conf").string();
  const FileInUse read{FileInUse::Use::Input, configuration, "the configuration file " + configuration,
                       {}, Error::Kind::OpenUpgradeFile};
  const struct {
    std::string report;
    std::string refused;  // the sentence's start; empty: none
  } cases[] = {
      {"", ""},
      {(folder / "report.jsonl").string(), ""},
      {state, "Can't write the report to " + state + " (it is the simulator state file " + state + ")"},
      {configuration,
       "Can't write the report to " + configuration + " (it is the configuration file " + configuration + ")"},
  };
  for (const auto& c : cases) {
    const std::optional<Error> refused = WindowSession::RefuseOutputs(options, c.report, {read});
    EXPECT_EQ(refused ? Sentence(*refused).substr(0, c.refused.size()) : "", c.refused) << c.report;
  }
}

TEST_F(WindowSessionTest, TheCableIsNamedUsedAndItsChipKeptAtTheEnd) {
  const std::string report = (folder / "report.jsonl").string();
  std::ostringstream err;
  {
    WindowSession session(options, report);
    WindowModel model(view);
    session.Attach(model);
    model.Create();
    model.ShowStartUpBox();
    FlashImage[0x100] = 0x12;
    model.Programm();
    model.Destroy();
    session.End("kavro-upgrade", err);
  }
  EXPECT_EQ(view.lines.front(), "caption: TEMBRO - Upgrading Tool - simulated chip " + state);
  EXPECT_EQ(view.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(err.str(), "");
  std::ifstream chip(state, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(chip)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 131072U + 4096U + 1U);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x100]), 0x12);
  std::ifstream lines(report);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_NE(line.find("\"outcome\":\"upgraded\""), std::string::npos) << line;
}

TEST_F(WindowSessionTest, ACableThatCannotOpenIsSaidOnceTheWindowIsUp) {
  std::ofstream(state, std::ios::binary) << "short";
  std::ostringstream err;
  WindowSession session(options, {});
  WindowModel model(view);
  session.Attach(model);
  model.Create();
  view.lines.clear();
  model.ShowStartUpBox();
  ASSERT_EQ(view.lines.size(), 1U);
  EXPECT_TRUE(view.lines[0].starts_with("message box: The cable cannot be used: ")) << view.lines[0];
  model.Destroy();
  session.End("kavro-upgrade", err);
  EXPECT_EQ(err.str(), "");
}

// A second window on the same chip never touches it: the start-up box
// says who holds it, and its end leaves the first one's chip alone.
TEST_F(WindowSessionTest, ASecondWindowOnTheSameCableIsRefusedAtStartUp) {
  std::ostringstream err;
  WindowSession first(options, {});
  WindowModel first_model(view);
  first.Attach(first_model);
  first_model.Create();
  FlashImage[0x100] = 0x34;
  first_model.Programm();
  {
    RecordingView second_view;
    WindowSession second(options, {});
    WindowModel second_model(second_view);
    second.Attach(second_model);
    second_model.Create();
    second_view.lines.clear();
    second_model.ShowStartUpBox();
    ASSERT_EQ(second_view.lines.size(), 1U);
    EXPECT_TRUE(second_view.lines[0].starts_with("message box: The cable cannot be used: Can't use ")) << second_view.lines[0];
    EXPECT_NE(second_view.lines[0].find("Wait until the other program has finished"), std::string::npos)
        << second_view.lines[0];
    second_model.Destroy();
    second.End("kavro-upgrade", err);
  }
  first_model.Destroy();
  first.End("kavro-upgrade", err);
  EXPECT_EQ(err.str(), "");
  std::ifstream chip(state, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(chip)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 131072U + 4096U + 1U);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[0x100]), 0x34);
}

}  // namespace
