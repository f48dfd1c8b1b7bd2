// Reading an upgrade file into FlashImage: what a file that cannot be
// opened leaves, as each front end wants it.
#include "commands/upgrade_file_load.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "device/exception.h"
#include "device/memory_images.h"
#include "tests/support/temp_folder.h"

namespace {

class UpgradeFileLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
  }
  void TearDown() override { FreeImages(); }

  std::string File(const std::string& name, const char* text) const {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TempFolder folder;
  ReadNotes notes;
};

TEST_F(UpgradeFileLoadTest, AFileThatCannotBeOpenedLeavesTheImageAsTheFrontEndWants) {
  const struct {
    OnOpenFailure on_open_failure;
    std::uint8_t left;
  } cases[] = {{OnOpenFailure::LeaveCleared, 0xFF}, {OnOpenFailure::RollBack, 0x42}};
  for (const auto& c : cases) {
    FlashImage[0x10] = 0x42;
    const std::optional<Error> error =
        ReadIntoFlashImage((folder / "none.ufw").string(), notes, c.on_open_failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Error::Kind::OpenUpgradeFile);
    EXPECT_EQ(FlashImage[0x10], c.left);
  }
}

TEST_F(UpgradeFileLoadTest, AFileIsReadIntoAClearedImage) {
  FlashImage[0x20] = 0x42;
  EXPECT_FALSE(ReadIntoFlashImage(File("good.ufw", ":01001000559A\n:00000001FF\n"), notes,
                                  OnOpenFailure::RollBack));
  EXPECT_EQ(FlashImage[0x10], 0x55);
  EXPECT_EQ(FlashImage[0x20], 0xFF);
}

// The records before the bad one stay: the window then counts the image as
// incomplete, the command line stops.
TEST_F(UpgradeFileLoadTest, ABadRecordIsNotRolledBack) {
  FlashImage[0x20] = 0x42;
  EXPECT_THROW((void)ReadIntoFlashImage(File("bad.ufw", ":01001000559A\n:02000000AAG7FF\n"), notes,
                                        OnOpenFailure::RollBack),
               Exception);
  EXPECT_EQ(FlashImage[0x10], 0x55);
  EXPECT_EQ(FlashImage[0x20], 0xFF);
}

}  // namespace
