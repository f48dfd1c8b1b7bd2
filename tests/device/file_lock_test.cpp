#include "device/io/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "device/io/interruption.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
};

TEST_F(FileLockTest, OneHolderAtATimeAndTheLockGoesWithTheDescriptor) {
  {
    const Opening<FileDescriptor> first = LockBeside(Path("chip.bin"), false);
    ASSERT_FALSE(first.error) << Sentence(*first.error);
    EXPECT_TRUE(fs::exists(Path("chip.bin.lock")));
    const Opening<FileDescriptor> second = LockBeside(Path("chip.bin"), false);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->kind, Error::Kind::ChipInUse);
    EXPECT_EQ(second.error->object, "the simulated chip " + Path("chip.bin"));
  }
  EXPECT_FALSE(LockBeside(Path("chip.bin"), false).error) << "free again once the first went";
}

TEST_F(FileLockTest, AnInterruptionEndsTheWaitForTheOtherProgram) {
  const Opening<FileDescriptor> held = LockBeside(Path("chip.bin"), false);
  ASSERT_FALSE(held.error);
  RequestInterruption(SIGINT);
  const Opening<FileDescriptor> waiting = LockBeside(Path("chip.bin"), true);
  RequestInterruption(0);
  ASSERT_TRUE(waiting.error) << "it must not wait on";
  EXPECT_EQ(waiting.error->error_number, EINTR);
}

TEST_F(FileLockTest, SameFileThroughEveryKindOfPath) {
  std::ofstream(Path("fw.ufw")) << "x";
  std::ofstream(Path("other.ufw")) << "x";
  fs::create_hard_link(Path("fw.ufw"), Path("hard.ufw"));
  fs::create_symlink(Path("fw.ufw"), Path("soft.ufw"));
  const struct {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {Path("fw.ufw"), Path("fw.ufw"), true},
      {Path("fw.ufw"), (dir_ / "." / "fw.ufw").string(), true},
      {Path("hard.ufw"), Path("fw.ufw"), true},
      {Path("soft.ufw"), Path("fw.ufw"), true},
      {Path("other.ufw"), Path("fw.ufw"), false},
      {Path("new.txt"), Path("fw.ufw"), false},
      {Path("new.txt"), (dir_ / "." / "new.txt").string(), true},
      {Path("new.txt"), Path("new2.txt"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameFile(c.first, c.second), c.same) << c.first << " and " << c.second;
  }
}

}  // namespace
