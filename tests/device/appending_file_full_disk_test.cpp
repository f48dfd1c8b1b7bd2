// Appending a line to a report on a disk that fills part-way through it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/appending_file.h"
#include "platform/file_descriptor.h"
#include "platform/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<Error> Append(const std::string& path, const std::string& line) {
  VirtualClock clock;
  return AppendWholeLine(path, line, Error::Kind::WriteReport, {clock, 0});
}

// Appends `line` in a child whose files may grow by `room` bytes at most:
// the Error it got, or none; the child's own trouble fails the test.
std::optional<Error> AppendWithRoomFor(const std::string& path, const std::string& line,
                                       rlim_t room) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    ADD_FAILURE() << "no pipe";
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(2);
    }
    const std::optional<Error> error = Append(path, line);
    const std::string said = error ? std::to_string(error->error_number) + "|" + error->reason : "";
    _exit(WriteFully(pipe_ends[1], said.data(), said.size()) == 0 ? 0 : 3);
  }
  close(pipe_ends[1]);
  std::string said;
  char piece[256];
  for (ssize_t got; (got = read(pipe_ends[0], piece, sizeof piece)) > 0;) {
    said.append(piece, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  int status = -1;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  if (said.empty()) {
    return std::nullopt;
  }
  const std::size_t bar = said.find('|');
  return Error{Error::Kind::WriteReport, path, std::stoi(said.substr(0, bar)), said.substr(bar + 1)};
}

// The disk fills part-way through the line (a file size limit, in a child
// of its own): no piece of the line is left, since the next program's line
// would follow the piece on the same line and both be lost.
TEST(AppendWholeLineFullDiskTest, ALineCutShortLeavesNothingOfItself) {
  const TempFolder folder;
  const std::string path = (folder / "report.jsonl").string();
  const std::string first = "{\"a\":1}\n";
  ASSERT_EQ(Append(path, first), std::nullopt);
  const std::optional<Error> error =
      AppendWithRoomFor(path, "{\"b\":\"" + std::string(100, 'x') + "\"}\n", first.size() + 5);
  ASSERT_TRUE(error) << "the cut line is an error";
  EXPECT_NE(error->error_number, 0);
  EXPECT_EQ(error->reason, "") << "nothing is left to say more about";
  EXPECT_EQ(Contents(path), first);
  EXPECT_EQ(Append(path, "{\"c\":3}\n"), std::nullopt);
  EXPECT_EQ(Contents(path), first + "{\"c\":3}\n");
}

// A file that may only grow (the append-only attribute) keeps the piece of
// a cut line: the error says so, and the next line still starts a line of
// its own.
TEST(AppendWholeLineFullDiskTest, APieceThatCannotBeTakenBackIsSaid) {
  const TempFolder folder;
  const std::string path = (folder / "report.jsonl").string();
  const std::string first = "{\"a\":1}\n";
  ASSERT_EQ(Append(path, first), std::nullopt);
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  const bool append_only = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!append_only) {
    close(fd);
    GTEST_SKIP() << "this file system or user cannot make a file append-only";
  }
  const std::optional<Error> error =
      AppendWithRoomFor(path, "{\"b\":\"" + std::string(100, 'x') + "\"}\n", first.size() + 5);
  const std::string after_cut = Contents(path);
  const std::optional<Error> next = Append(path, "{\"c\":3}\n");
  flags &= ~FS_APPEND_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);

  ASSERT_TRUE(error);
  EXPECT_EQ(error->error_number, EFBIG);
  EXPECT_EQ(error->reason, std::string(std::strerror(EFBIG)) +
                               ", and the piece of the line already written could not be taken "
                               "back: " + std::strerror(EPERM));
  EXPECT_EQ(after_cut, first + "{\"b\":");
  EXPECT_EQ(next, std::nullopt);
  EXPECT_EQ(Contents(path), first + "{\"b\":\n{\"c\":3}\n");
}

}  // namespace
