// The state file that keeps a simulated chip from one run to the next.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <vector>

#include "sim/state_file.h"
#include "line_driver.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class StateFileTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return (folder_ / name).string(); }

  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  static void Scribble(SimulatedTarget& target) {
    auto flash = target.Flash();
    for (std::size_t i = 0; i < flash.size(); ++i) {
      flash[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    auto eeprom = target.Eeprom();
    for (std::size_t i = 0; i < eeprom.size(); ++i) {
      eeprom[i] = static_cast<std::uint8_t>(i * 13 + 1);
    }
    target.SetLockBits(0xFB);
  }

  static bool Erased(SimulatedTarget& target) {
    auto is_ff = [](std::uint8_t b) { return b == 0xFF; };
    return std::all_of(target.Flash().begin(), target.Flash().end(), is_ff) &&
           std::all_of(target.Eeprom().begin(), target.Eeprom().end(), is_ff) &&
           target.LockBits() == 0xFF;
  }

  TempFolder temp_;
  const fs::path& folder_ = temp_.Path();
  VirtualClock clock_;
};

TEST_F(StateFileTest, SavedChipLoadsBackWithTheDocumentedLayout) {
  SimulatedTarget saved(clock_);
  Scribble(saved);
  const std::string path = PathOf("chip.bin");
  ASSERT_FALSE(saved.SaveStateFile(path));
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 131072U + 4096U + 1U);
  EXPECT_TRUE(std::equal(saved.Flash().begin(), saved.Flash().end(), bytes.begin()));
  EXPECT_TRUE(std::equal(saved.Eeprom().begin(), saved.Eeprom().end(), bytes.begin() + 131072));
  EXPECT_EQ(bytes.back(), 0xFB);

  SimulatedTarget loaded(clock_);
  ASSERT_FALSE(loaded.LoadStateFile(path));
  EXPECT_TRUE(std::ranges::equal(loaded.Flash(), saved.Flash()));
  EXPECT_TRUE(std::ranges::equal(loaded.Eeprom(), saved.Eeprom()));
  EXPECT_EQ(loaded.LockBits(), 0xFB);
}

TEST_F(StateFileTest, SavingAgainReplacesTheFile) {
  SimulatedTarget target(clock_);
  const std::string path = PathOf("chip.bin");
  Scribble(target);
  ASSERT_FALSE(target.SaveStateFile(path));
  target.Flash()[0] = 0x42;
  ASSERT_FALSE(target.SaveStateFile(path));
  EXPECT_EQ(ReadBytes(path).front(), 0x42);
}

TEST_F(StateFileTest, SaveIncludesAPageWriteWhoseTimeIsOver) {
  SimRig rig;
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  rig.line.LoadWord(0, 0x00, 0x00);
  rig.line.Send({0x4C, 0x00, 0x00, 0x00});
  rig.line.WaitMs(kLongWaitMs);
  const std::string path = PathOf("chip.bin");
  ASSERT_FALSE(rig.target.SaveStateFile(path));
  EXPECT_EQ(ReadBytes(path).front(), 0x00);
}

TEST_F(StateFileTest, MissingFileIsAnErasedChip) {
  SimulatedTarget target(clock_);
  Scribble(target);
  EXPECT_FALSE(target.LoadStateFile(PathOf("none.bin")));
  EXPECT_TRUE(Erased(target));
}

struct BadFileCase {
  const char* name;
  // Makes the bad file in `folder` and returns the path to load.
  std::function<std::string(const fs::path& folder)> make;
  const char* reason;  // part of the error
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadStateFileTest : public StateFileTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadStateFileTest, IsRefusedWithTheReasonAndLeavesTheChipAlone) {
  const std::string path = GetParam().make(folder_);
  SimulatedTarget target(clock_);
  Scribble(target);
  const std::optional<Error> error = target.LoadStateFile(path);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Error::Kind::ReadStateFile);
  EXPECT_EQ(error->object, path);
  const std::string sentence = Sentence(*error);
  EXPECT_NE(sentence.find(GetParam().reason), std::string::npos) << sentence;
  EXPECT_EQ(target.Flash()[1], 0x07);
  EXPECT_EQ(target.LockBits(), 0xFB);
}

constexpr std::size_t kRightSize = 131072 + 4096 + 1;

// A file of `size` bytes, all 0xFF but the last.
std::function<std::string(const fs::path&)> FileOfSize(std::size_t size, std::uint8_t last = 0xFF) {
  return [size, last](const fs::path& folder) {
    std::vector<std::uint8_t> bytes(size, 0xFF);
    if (!bytes.empty()) {
      bytes.back() = last;
    }
    const std::string path = (folder / "bad.bin").string();
    WriteBytes(path, bytes);
    return path;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadStateFileTest,
    ::testing::Values(
        BadFileCase{"Empty", FileOfSize(0), "is 0 bytes long"},
        BadFileCase{"OneByteShort", FileOfSize(kRightSize - 1), "is 135168 bytes long"},
        BadFileCase{"OneByteLong", FileOfSize(kRightSize + 1), "is 135170 bytes long"},
        BadFileCase{"ImpossibleLockByte", FileOfSize(kRightSize, 0x00), "lock byte 0x00"},
        BadFileCase{"PipeThatNothingWritesTo",
                    [](const fs::path& folder) {
                      const std::string fifo = (folder / "bad.bin").string();
                      mkfifo(fifo.c_str(), 0600);
                      return fifo;
                    },
                    "not a regular file"},
        BadFileCase{"Folder",
                    [](const fs::path& folder) {
                      fs::create_directory(folder / "bad.bin");
                      return (folder / "bad.bin").string();
                    },
                    "not a regular file"},
        BadFileCase{"PathThroughAFile",
                    [](const fs::path& folder) {
                      const std::string file = FileOfSize(kRightSize)(folder);
                      return file + "/chip.bin";
                    },
                    "Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateFileTest, SavingKeepsTheFileModeAndFollowsNoLinkLeftBeside) {
  SimulatedTarget target(clock_);
  const std::string path = PathOf("chip.bin");
  ASSERT_FALSE(target.SaveStateFile(path));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  const std::string victim = PathOf("victim");
  std::ofstream(victim) << "keep me";
  fs::create_symlink(victim, path + ".tmp");

  target.Flash()[0] = 0x42;
  ASSERT_FALSE(target.SaveStateFile(path));

  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadBytes(path).front(), 0x42);
  EXPECT_EQ(ReadBytes(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) {
    ++entries;
  }
  EXPECT_EQ(entries, 3U) << "the state file, the victim and its link: no temporary file left";
}

TEST_F(StateFileTest, SaveIntoAMissingFolderFailsWithTheReason) {
  SimulatedTarget target(clock_);
  const std::string path = PathOf("no/such/folder/chip.bin");
  const std::optional<Error> error = target.SaveStateFile(path);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Error::Kind::SaveStateFile);
  EXPECT_EQ(error->object, path);
  EXPECT_EQ(error->error_number, ENOENT);
}

}  // namespace
