// Writing a file through a temporary file and a rename: what it may
// replace, and where a link leads it.
#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_child.h"

namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static std::optional<Error> Write(const std::string& path, const std::string& text) {
    return WriteReplacingFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                              Error::Kind::WriteImage);
  }
  static std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
};

// The link stays, its target is replaced beside it (in its own folder),
// and a link to nothing yet makes its target.
TEST_F(ReplacingFileTest, ASymbolicLinkIsWrittenThroughToWhatItLeadsTo) {
  fs::create_directory(dir_ / "real");
  std::ofstream(Path("real/chip.bin")) << "old";
  fs::create_symlink("real/chip.bin", Path("chip.bin"));
  fs::create_symlink(Path("real/new.bin"), Path("new.bin"));
  for (const char* link : {"chip.bin", "new.bin"}) {
    ASSERT_FALSE(Write(Path(link), "new")) << link;
    EXPECT_TRUE(fs::is_symlink(Path(link))) << link;
    EXPECT_EQ(Contents(Path(link)), "new") << link;
  }
  EXPECT_EQ(Contents(Path("real/chip.bin")), "new");
  EXPECT_EQ(Entries(dir_ / "real"), 2U) << "no temporary file left beside the targets";
  EXPECT_EQ(Entries(dir_), 3U) << "the two links and the folder";
}

TEST_F(ReplacingFileTest, OnlyARegularFileOrNothingIsReplaced) {
  fs::create_directory(Path("folder"));
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_symlink(Path("folder"), Path("link-to-folder"));
  const struct {
    const char* name;
    int error_number;
    const char* reason;
  } cases[] = {
      {"folder", EISDIR, ""},
      {"link-to-folder", EISDIR, ""},
      {"pipe", ENODEV, "it is not a regular file"},
      {"missing/out.bin", ENOENT, ""},
  };
  for (const auto& c : cases) {
    const std::optional<Error> refused = ReplacementRefused(Path(c.name), Error::Kind::WriteImage);
    ASSERT_TRUE(refused) << c.name;
    EXPECT_EQ(refused->object, Path(c.name)) << c.name;
    EXPECT_EQ(refused->error_number, c.error_number) << c.name;
    EXPECT_EQ(refused->reason, c.reason) << c.name;
    EXPECT_EQ(Write(Path(c.name), "x")->error_number, c.error_number) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
}

// As cp: a file the user may not write is refused with EACCES and left as
// it is; root may replace it. The refusal runs as another user when the
// test runs as root.
TEST_F(ReplacingFileTest, AFileTheUserMayNotWriteIsRefused) {
  fs::permissions(dir_, fs::perms::all);
  const std::string protected_file = Path("backup.hex");
  const std::string open_file = Path("open.hex");
  std::ofstream(protected_file) << "keep";
  std::ofstream(open_file) << "old";
  fs::permissions(protected_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(open_file, fs::perms::all);

  const int refused = RunUnprivileged([&] {
    const std::optional<Error> error = Write(protected_file, "new");
    if (!error || error->error_number != EACCES || error->object != protected_file ||
        Sentence(*error) != "Can't write the image to " + protected_file +
                                " (Permission denied). Choose a folder you can write to, or check "
                                "the file's permissions.") {
      return 1;
    }
    return ReplacementRefused(open_file, Error::Kind::WriteImage) ? 2 : 0;
  });
  ASSERT_NE(refused, kCouldNotDropRoot) << "root could not become another user to test this";
  EXPECT_EQ(refused, 0) << "1: the protected file was not refused so; 2: the open one was";
  EXPECT_EQ(Contents(protected_file), "keep");
  if (geteuid() == 0) {
    EXPECT_FALSE(Write(protected_file, "root's")) << "root may replace it, as with cp";
    EXPECT_EQ(Contents(protected_file), "root's");
  }
}

}  // namespace
