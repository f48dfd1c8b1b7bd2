#include <gtest/gtest.h>

#include <string>

#include "device/upgrade_file_reader.h"
#include "flash_image_fixture.h"

namespace {

// The blocks that tests/reader/data/make_interop_files.sh put in each file.
std::vector<std::uint8_t> InteropImage() {
  std::vector<std::uint8_t> image(FlashSize, 0xFF);
  const std::uint32_t blocks[][2] = {{0x00000, 0x00257}, {0x0FF00, 0x1013F}, {0x1FFC0, 0x1FFFF}};
  for (const auto& block : blocks) {
    for (std::uint32_t a = block[0]; a <= block[1]; ++a) {
      image[a] = static_cast<std::uint8_t>((a * 7 + a / 256) % 251);
    }
  }
  return image;
}

class InteropFileTest : public FlashImageTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(InteropFileTest, GivesTheSameImage) {
  ASSERT_FALSE(ReadUpgradeFile(std::string(KAVRO_READER_DATA_DIR) + "/" + GetParam()));
  EXPECT_TRUE(FlashImageIs(InteropImage()));
}

INSTANTIATE_TEST_SUITE_P(Tools, InteropFileTest,
                         ::testing::Values("objcopy.ufw", "srec_cat.ufw", "srec_cat_segment.ufw"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
