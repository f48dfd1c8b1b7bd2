// What the upgrade file may be: a regular file or a pipe with a writer,
// never something that blocks or grows without end.
#include "platform/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class InputFileTest : public ::testing::Test {
 protected:

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // Reads `path` with `limit` and returns what arrived, or the error.
  std::optional<Error> Read(const std::string& path, std::size_t limit = 1 << 20) {
    read_.clear();
    return ReadInput(path, limit, [this](std::string_view block) { read_ += block; });
  }

  TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
  std::string read_;
};

TEST_F(InputFileTest, RegularFileIsReadWhole) {
  std::ofstream(Path("fw.ufw")) << ":00000001FF\n";
  EXPECT_FALSE(Read(Path("fw.ufw")));
  EXPECT_EQ(read_, ":00000001FF\n");
}

TEST_F(InputFileTest, WhatCannotBeAnUpgradeFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  {
    std::ofstream big(Path("big.ufw"));
  }
  ASSERT_EQ(truncate(Path("big.ufw").c_str(), (1 << 20) + 1), 0);
  const struct {
    std::string path;
    Error::Kind kind;
    int error_number;
    const char* reason;
  } cases[] = {
      {"/dev/zero", Error::Kind::ReadUpgradeFile, 0, "it is a device, not a file"},
      {dir_.string(), Error::Kind::OpenUpgradeFile, EISDIR, ""},
      {Path("fifo"), Error::Kind::ReadUpgradeFile, 0, "it is a pipe that nothing writes to"},
      {Path("big.ufw"), Error::Kind::ReadUpgradeFile, 0,
       "it holds more than 1 MiB, far more than any file for a 128 KiB flash"},
      {Path("missing.ufw"), Error::Kind::OpenUpgradeFile, ENOENT, ""},
  };
  for (const auto& c : cases) {
    const std::optional<Error> error = Read(c.path);
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(error->kind, c.kind) << c.path;
    EXPECT_EQ(error->object, c.path);
    EXPECT_EQ(error->error_number, c.error_number) << c.path;
    EXPECT_EQ(error->reason, c.reason) << c.path;
    EXPECT_EQ(read_, "") << c.path;
  }
}

// A pipe is read as its writer sends; one that sends too much is refused
// once it has, with nothing past the limit held.
TEST_F(InputFileTest, PipeIsReadUpToTheLimit) {
  const struct {
    std::string sent;
    std::size_t limit;
    bool refused;
  } cases[] = {{":00000001FF\n", 100, false}, {std::string(101, 'x'), 100, true}};
  for (const auto& c : cases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    close(ends[1]);
    const std::optional<Error> error = Read("/dev/fd/" + std::to_string(ends[0]), c.limit);
    close(ends[0]);
    EXPECT_EQ(error.has_value(), c.refused);
    EXPECT_EQ(read_, c.refused ? "" : c.sent);
  }
}

}  // namespace
