#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/file_identity.h"
#include "platform/interruption.h"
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
  fs::create_symlink(Path("absent.bin"), Path("dangling.bin"));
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
      {Path("dangling.bin"), Path("absent.bin"), true},
      {Path("dangling.bin"), Path("new.txt"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameFile(c.first, c.second), c.same) << c.first << " and " << c.second;
  }
}

// Every link to a state file shares its lock: a symbolic link through the
// lock file beside the file it leads to (also one that is not there yet),
// a hard link through the file itself.
TEST_F(FileLockTest, EveryLinkToAStateFileSharesItsLock) {
  fs::create_directory(dir_ / "real");
  fs::create_symlink(Path("real/chip.bin"), Path("soft.bin"));
  fs::create_symlink("soft.bin", Path("chain.bin"));
  EXPECT_EQ(LockPathBeside(Path("chain.bin")), Path("real/chip.bin.lock"));
  {
    const Opening<FileDescriptor> held = LockBeside(Path("chain.bin"), false);
    ASSERT_FALSE(held.error) << Sentence(*held.error);
    EXPECT_TRUE(fs::exists(Path("real/chip.bin.lock")));
    EXPECT_FALSE(fs::exists(Path("chain.bin.lock")));
    const Opening<FileDescriptor> second = LockBeside(Path("real/chip.bin"), false);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->kind, Error::Kind::ChipInUse);
  }
  std::ofstream(Path("real/chip.bin")) << "state";
  fs::create_hard_link(Path("real/chip.bin"), Path("hard.bin"));
  const Opening<FileDescriptor> itself = LockItself(Path("real/chip.bin"), false, "the chip");
  ASSERT_FALSE(itself.error) << Sentence(*itself.error);
  const Opening<FileDescriptor> through_hard_link = LockItself(Path("hard.bin"), false, "the chip");
  ASSERT_TRUE(through_hard_link.error);
  EXPECT_EQ(through_hard_link.error->kind, Error::Kind::ChipInUse);
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeIsNamed) {
  fs::create_directory(Path("chip.bin.lock"));
  const Opening<FileDescriptor> lock = LockBeside(Path("chip.bin"), false);
  ASSERT_TRUE(lock.error);
  EXPECT_EQ(lock.error->kind, Error::Kind::CreateLockFile);
  EXPECT_EQ(Sentence(*lock.error), "Can't create the lock file " + Path("chip.bin.lock") +
                                       " (Is a directory). That is a folder: give the path of a file.");
  const Opening<FileDescriptor> missing = LockItself(Path("chip.bin"), false, "the chip");
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->error_number, ENOENT);
}

}  // namespace
