#include "cables/cable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cables/parallel/ppdev_cable.h"
#include "cables/simulator/simulator_cable.h"
#include "device/installation.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/installed_simulator.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class CableTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallClock(&clock_); }
  void TearDown() override { InstallClock(nullptr); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  VirtualClock clock_;
  TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
};

bool TargetAnswers() {
  EnterProgramming();
  const bool enabled = ProgrammingEnable();
  ReleaseTarget();
  return enabled;
}

TEST_F(CableTest, MissingPortIsUnusableAndTheAdapterStaysOnAnEmptyPort) {
  CableOptions options;
  PpdevSettings(options).path = Path("no-such-port");
  const Opening<Cable> cable = Cable::Open(options);
  EXPECT_EQ(cable.opened, nullptr);
  ASSERT_TRUE(cable.error);
  EXPECT_EQ(cable.error->kind, Error::Kind::Cable);
  EXPECT_EQ(cable.error->object, PpdevSettings(options).path);
  EXPECT_FALSE(TargetAnswers());
}

TEST_F(CableTest, SimulatedCableIsInstalledUntilItIsGone) {
  CableOptions options;
  options.entry = &SimulatorCable();
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_TRUE(TargetAnswers());
    EXPECT_TRUE(cable.opened->Finish().empty()) << "no state file: nothing to save, no error";
  }
  EXPECT_FALSE(TargetAnswers());
}

TEST_F(CableTest, StateFileIsLoadedAndSaved) {
  CableOptions options;
  options.entry = &SimulatorCable();
  SimulatorSettings(options).state_path = Path("chip.bin");
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    InstalledSimulator().Flash()[5] = 0x42;
    EXPECT_TRUE(cable.opened->Finish().empty());
  }
  EXPECT_EQ(fs::file_size(SimulatorSettings(options).state_path), 131072U + 4096U + 1U);
  const Opening<Cable> reopened = Cable::Open(options);
  ASSERT_FALSE(reopened.error) << Sentence(*reopened.error);
  EXPECT_EQ(InstalledSimulator().Flash()[5], 0x42);
}

// The simulator's last step is the cable's: Finish gives what it failed.
TEST_F(CableTest, FinishGivesTheStateFileThatCouldNotBeSaved) {
  fs::create_directory(dir_ / "gone");
  CableOptions options;
  options.entry = &SimulatorCable();
  SimulatorSettings(options).state_path = Path("gone/chip.bin");
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  fs::remove_all(dir_ / "gone");
  const std::vector<Error> errors = cable.opened->Finish();
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].kind, Error::Kind::SaveStateFile);
  EXPECT_EQ(errors[0].object, SimulatorSettings(options).state_path);
}

TEST_F(CableTest, StateFileOfTheWrongSizeMakesTheCableUnusable) {
  std::ofstream(Path("short.bin")) << "too short";
  CableOptions options;
  options.entry = &SimulatorCable();
  SimulatorSettings(options).state_path = Path("short.bin");
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_TRUE(cable.error);
  EXPECT_EQ(cable.error->kind, Error::Kind::ReadStateFile);
  EXPECT_EQ(cable.error->object, SimulatorSettings(options).state_path);
  EXPECT_FALSE(TargetAnswers());
}

TEST_F(CableTest, TraceRecordsTheAccessesOfAPacedSimulatedCable) {
  CableOptions options;
  options.entry = &SimulatorCable();
  options.trace_path = Path("trace.txt");
  options.pace_microseconds = 5;
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    const std::uint64_t start = clock_.Microseconds();
    ReleaseTarget();
    EXPECT_GE(clock_.Microseconds() - start, 10U) << "both writes were paced";
  }
  std::ifstream trace(options.trace_path);
  std::string first;
  std::string second;
  std::getline(trace, first);
  std::getline(trace, second);
  EXPECT_EQ(first.substr(first.find(' ')), " W 378 8F");
  EXPECT_EQ(second.substr(second.find(' ')), " W 378 10");
}

TEST_F(CableTest, UnwritableTraceMakesTheCableUnusable) {
  CableOptions options;
  options.entry = &SimulatorCable();
  options.trace_path = Path("missing-dir/trace.txt");
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_TRUE(cable.error);
  EXPECT_EQ(cable.error->kind, Error::Kind::CreateTrace);
  EXPECT_EQ(cable.error->object, options.trace_path);
  EXPECT_FALSE(TargetAnswers()) << "nothing of the cable stays installed";
}

CableOptions Simulated(const std::string& state) {
  CableOptions options;
  options.entry = &SimulatorCable();
  SimulatorSettings(options).state_path = state;
  return options;
}

TEST_F(CableTest, OneProgramAtATimeOnAStateFile) {
  const CableOptions options = Simulated(Path("chip.bin"));
  {
    const Opening<Cable> first = Cable::Open(options);
    ASSERT_FALSE(first.error) << Sentence(*first.error);
    const Opening<Cable> second = Cable::Open(options);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->kind, Error::Kind::ChipInUse);
    EXPECT_TRUE(TargetAnswers()) << "the first cable stays installed";
  }
  EXPECT_FALSE(Cable::Open(options).error) << "free once the first is gone";
}

// A command that only reads never rewrites an existing state file; a
// missing one is made by whichever command names it first.
TEST_F(CableTest, ReadingCommandsLeaveAnExistingStateFileAsItWas) {
  CableOptions options = Simulated(Path("chip.bin"));
  options.writes_chip = false;
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error);
    EXPECT_TRUE(TargetAnswers());
    EXPECT_TRUE(cable.opened->Finish().empty());
  }
  ASSERT_TRUE(fs::exists(SimulatorSettings(options).state_path)) << "made as an erased chip";
  fs::permissions(SimulatorSettings(options).state_path, fs::perms::owner_read);
  struct stat before {};
  ASSERT_EQ(stat(SimulatorSettings(options).state_path.c_str(), &before), 0);
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error);
    EXPECT_TRUE(TargetAnswers());
    EXPECT_TRUE(cable.opened->Finish().empty()) << "nothing to save, so no error for a read-only file";
  }
  struct stat after {};
  ASSERT_EQ(stat(SimulatorSettings(options).state_path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

// Where the lock file cannot be made (here a folder stands in its place, as
// a read-only folder would refuse it), a command that only reads locks the
// state file itself; one that writes is refused with the reason.
TEST_F(CableTest, WithoutALockFileOnlyReadingCommandsRun) {
  CableOptions options = Simulated(Path("chip.bin"));
  {
    const Opening<Cable> made = Cable::Open(options);
    ASSERT_FALSE(made.error);
    ASSERT_TRUE(made.opened->Finish().empty());
  }
  fs::remove(Path("chip.bin.lock"));
  fs::create_directory(Path("chip.bin.lock"));

  const Opening<Cable> writing = Cable::Open(options);
  ASSERT_TRUE(writing.error);
  EXPECT_EQ(writing.error->kind, Error::Kind::CreateLockFile);
  EXPECT_EQ(writing.error->object, Path("chip.bin.lock"));
  EXPECT_EQ(writing.error->error_number, EISDIR);
  EXPECT_TRUE(Sentence(*writing.error).starts_with("Can't create the lock file " + Path("chip.bin.lock")))
      << Sentence(*writing.error);

  options.writes_chip = false;
  const Opening<Cable> reading = Cable::Open(options);
  ASSERT_FALSE(reading.error) << Sentence(*reading.error);
  EXPECT_TRUE(TargetAnswers());
  const Opening<Cable> second = Cable::Open(options);
  ASSERT_TRUE(second.error) << "the state file itself is locked";
  EXPECT_EQ(second.error->kind, Error::Kind::ChipInUse);
}

// The trace may be neither the upgrade file (the command's file, checked
// with the cable's) nor the state file (the cable's own, checked when it
// opens), by whatever path.
TEST_F(CableTest, TraceNamedAfterAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::string upgrade_file = Path("fw.ufw");
  std::ofstream(upgrade_file) << ":00000001FF\n";
  fs::create_hard_link(upgrade_file, Path("hard.ufw"));
  fs::create_symlink(upgrade_file, Path("soft.ufw"));
  std::ofstream(Path("chip.bin")) << "";
  for (const std::string& trace :
       {upgrade_file, Path("hard.ufw"), Path("soft.ufw"), (dir_ / "." / "fw.ufw").string()}) {
    CableOptions options = Simulated(Path("chip.bin"));
    options.trace_path = trace;
    std::vector<FileInUse> files = {
        {FileInUse::Use::Input, upgrade_file, "the upgrade file " + upgrade_file, {},
         Error::Kind::OpenUpgradeFile}};
    const std::vector<FileInUse> cable_files = CableFiles(options);
    files.insert(files.end(), cable_files.begin(), cable_files.end());
    const std::optional<Error> refused = RefuseOutputs(files);
    ASSERT_TRUE(refused) << trace;
    EXPECT_EQ(refused->kind, Error::Kind::OutputIsInput) << trace;
    EXPECT_EQ(refused->reason, "it is the upgrade file " + upgrade_file) << trace;
  }
  for (const std::string& trace : {Path("chip.bin"), Path("chip.bin.lock")}) {
    CableOptions options = Simulated(Path("chip.bin"));
    options.trace_path = trace;
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_TRUE(cable.error) << trace;
    EXPECT_EQ(cable.error->kind, Error::Kind::OutputIsInput) << trace;
  }
  std::ifstream kept(upgrade_file);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, ":00000001FF");
  EXPECT_EQ(fs::file_size(Path("chip.bin")), 0U);
  EXPECT_FALSE(fs::exists(Path("chip.bin.lock"))) << "refused before the lock was taken";
}

// Two programs on one chip, whatever names they give it: one of them is
// refused, or the other's upgrade would be lost.
TEST_F(CableTest, OneProgramAtATimeThroughEveryLinkToTheStateFile) {
  fs::create_directory(dir_ / "real");
  const CableOptions options = Simulated(Path("real/chip.bin"));
  {
    const Opening<Cable> made = Cable::Open(options);
    ASSERT_FALSE(made.error) << Sentence(*made.error);
    ASSERT_TRUE(made.opened->Finish().empty());
  }
  fs::create_hard_link(Path("real/chip.bin"), Path("hard.bin"));
  fs::create_symlink(Path("real/chip.bin"), Path("soft.bin"));
  fs::create_symlink("real", Path("folder-link"));
  for (const char* other : {"hard.bin", "soft.bin", "folder-link/chip.bin", "real/./chip.bin"}) {
    const Opening<Cable> first = Cable::Open(options);
    ASSERT_FALSE(first.error) << Sentence(*first.error);
    for (const bool writes : {true, false}) {
      CableOptions second_options = Simulated(Path(other));
      second_options.writes_chip = writes;
      const Opening<Cable> second = Cable::Open(second_options);
      ASSERT_TRUE(second.error) << other;
      EXPECT_EQ(second.error->kind, Error::Kind::ChipInUse) << other;
    }
  }
  EXPECT_FALSE(fs::exists(Path("soft.bin.lock"))) << "the link's target has the lock file";
}

// A state file that is a symbolic link, also to nothing yet, stays one:
// the chip is saved into what it leads to.
TEST_F(CableTest, AStateFileThatIsALinkIsSavedThroughIt) {
  fs::create_directory(dir_ / "real");
  fs::create_symlink(Path("real/chip.bin"), Path("chip.bin"));
  for (int round = 0; round < 2; ++round) {
    const Opening<Cable> cable = Cable::Open(Simulated(Path("chip.bin")));
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    const Opening<Cable> second = Cable::Open(Simulated(Path("real/chip.bin")));
    ASSERT_TRUE(second.error) << "one lock for both names, round " << round;
    InstalledSimulator().Flash()[round] = 0x42;
    ASSERT_TRUE(cable.opened->Finish().empty());
  }
  EXPECT_TRUE(fs::is_symlink(Path("chip.bin")));
  ASSERT_EQ(fs::file_size(Path("real/chip.bin")), 131072U + 4096U + 1U);
  std::ifstream saved(Path("real/chip.bin"), std::ios::binary);
  char first_bytes[2] = {};
  saved.read(first_bytes, 2);
  EXPECT_EQ(first_bytes[0], '\x42');
  EXPECT_EQ(first_bytes[1], '\x42');
}

}  // namespace
