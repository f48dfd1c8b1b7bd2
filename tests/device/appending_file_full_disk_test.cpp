// Appending a line to a report on a disk that fills part-way through it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/appending_file.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The disk fills part-way through the line (a file size limit, in a child
// of its own): no piece of the line is left, since the next program's line
// would follow the piece on the same line and both be lost.
TEST(AppendWholeLineFullDiskTest, ALineCutShortLeavesNothingOfItself) {
  const TempFolder folder;
  const std::string path = (folder / "report.jsonl").string();
  const std::string first = "{\"a\":1}\n";
  ASSERT_EQ(AppendWholeLine(path, first, Error::Kind::WriteReport), std::nullopt);
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t room = first.size() + 5;
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      _exit(2);
    }
    const std::optional<Error> error =
        AppendWholeLine(path, "{\"b\":\"" + std::string(100, 'x') + "\"}\n", Error::Kind::WriteReport);
    _exit(error && error->kind == Error::Kind::WriteReport && error->error_number != 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut line is an error";
  EXPECT_EQ(Contents(path), first);
  EXPECT_EQ(AppendWholeLine(path, "{\"c\":3}\n", Error::Kind::WriteReport), std::nullopt);
  EXPECT_EQ(Contents(path), first + "{\"c\":3}\n");
}

}  // namespace
