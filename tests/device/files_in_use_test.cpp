// The one decision whether a command's outputs may be written where they
// are: never over another of its files, by whatever path.
#include "platform/files_in_use.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Use = FileInUse::Use;

class FilesInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(Path("fw.ufw")) << ":00000001FF\n";
    std::ofstream(Path("chip.bin")) << "state";
    std::ofstream(Path("chip.bin.lock")) << "";
    fs::create_hard_link(Path("fw.ufw"), Path("hard.ufw"));
    fs::create_symlink(Path("chip.bin.lock"), Path("soft.lock"));
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  FileInUse File(Use use, const std::string& name, const std::string& what) const {
    return {use, Path(name), what + " " + Path(name), what + " to " + Path(name),
            Error::Kind::WriteImage};
  }

  TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
};

TEST_F(FilesInUseTest, AnOutputMayBeNoOtherFileOfTheCommand) {
  const struct {
    const char* name;
    std::vector<FileInUse> files;
    const char* refusal;  // "" when every output may be written
  } cases[] = {
      {"OutputOverAnInputThroughAHardLink",
       {File(Use::Input, "fw.ufw", "the upgrade file"), File(Use::Replaced, "hard.ufw", "the image")},
       "the image to hard.ufw (it is the upgrade file fw.ufw)"},
      {"OutputOverTheLockFileThroughASymbolicLink",
       {File(Use::Replaced, "soft.lock", "the flash"), File(Use::Held, "chip.bin.lock", "the lock file")},
       "the flash to soft.lock (it is the lock file chip.bin.lock)"},
      {"TwoOutputsOfOneName",
       {File(Use::Replaced, "out.bin", "the flash"), File(Use::Written, "./out.bin", "the trace")},
       "the flash to out.bin (it is the trace ./out.bin)"},
      {"OutputOverAKeptStateFile",
       {File(Use::Written, "chip.bin", "the trace"), File(Use::Kept, "chip.bin", "the state file")},
       "the trace to chip.bin (it is the state file chip.bin)"},
      {"InputsMayShareAFile",
       {File(Use::Input, "fw.ufw", "the upgrade file"), File(Use::Kept, "hard.ufw", "the state file")},
       ""},
      {"OutputsOfTheirOwn",
       {File(Use::Input, "fw.ufw", "the upgrade file"), File(Use::Replaced, "out.bin", "the image"),
        File(Use::Written, "trace.txt", "the trace"), File(Use::Held, "chip.bin.lock", "the lock file")},
       ""},
  };
  for (const auto& c : cases) {
    const std::optional<Error> refused = RefuseOutputs(c.files);
    if (std::string(c.refusal).empty()) {
      EXPECT_FALSE(refused) << c.name << ": " << Sentence(*refused);
      continue;
    }
    ASSERT_TRUE(refused) << c.name;
    EXPECT_EQ(refused->kind, Error::Kind::OutputIsInput) << c.name;
    const std::string expected = "Can't write " + std::string(c.refusal) +
                           ". Give the output a name of its own; nothing was written.";
    // The table names the files without their folder.
    std::string sentence = Sentence(*refused);
    const std::string folder = dir_.string() + "/";
    for (std::size_t at = sentence.find(folder); at != std::string::npos; at = sentence.find(folder)) {
      sentence.erase(at, folder.size());
    }
    EXPECT_EQ(sentence, expected) << c.name;
  }
}

TEST_F(FilesInUseTest, WhatWeWriteOrKeepMustBeARegularFile) {
  fs::create_directory(Path("folder"));
  const std::optional<Error> refused =
      RefuseOutputs({File(Use::Input, "fw.ufw", "the upgrade file"), File(Use::Replaced, "folder", "the image")});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, Error::Kind::WriteImage);
  EXPECT_EQ(refused->error_number, EISDIR);
  const std::optional<Error> kept = RefuseOutputs(
      {{Use::Kept, "/dev/null", "the state file /dev/null", {}, Error::Kind::ReadStateFile}});
  ASSERT_TRUE(kept) << "no lock file may be made beside a device";
  EXPECT_EQ(kept->kind, Error::Kind::ReadStateFile);
  EXPECT_EQ(kept->reason, "it is not a regular file");
  EXPECT_FALSE(RefuseOutputs({File(Use::Kept, "chip.bin", "the state file")}));
  EXPECT_FALSE(RefuseOutputs({File(Use::Input, "folder", "the upgrade file")}))
      << "an input is the reader's to refuse";
}

}  // namespace
