// Appending a whole line to a file that other programs may share.
#include "platform/appending_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(AppendWholeLineTest, MakesTheFileThenAppendsAfterWhatItHolds) {
  const TempFolder folder;
  const std::string path = (folder / "report.jsonl").string();
  EXPECT_EQ(AppendWholeLine(path, "{\"a\":1}\n", Error::Kind::WriteReport), std::nullopt);
  EXPECT_EQ(AppendWholeLine(path, "{\"b\":2}\n", Error::Kind::WriteReport), std::nullopt);
  EXPECT_EQ(Contents(path), "{\"a\":1}\n{\"b\":2}\n");
}

TEST(AppendWholeLineTest, AFileThatCannotBeOpenedIsAnErrorOfItsKind) {
  const TempFolder folder;
  for (const std::string& path :
       {folder.Path().string(), (folder / "no-such-folder" / "report.jsonl").string()}) {
    const std::optional<Error> error = AppendWholeLine(path, "{}\n", Error::Kind::WriteReport);
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->kind, Error::Kind::WriteReport);
    EXPECT_EQ(error->object, path);
    EXPECT_NE(error->error_number, 0) << path;
  }
}

}  // namespace
