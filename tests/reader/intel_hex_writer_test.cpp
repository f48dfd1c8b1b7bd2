// The HEX text of a flash image, record by record, and our reader taking it
// back to the same image without a checksum fault.
#include "device/intel_hex_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/memory_images.h"
#include "device/upgrade_file_reader.h"
#include "flash_image_fixture.h"

namespace {

class IntelHexWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
  }
  void TearDown() override { FreeImages(); }

  // Reads `text` into the erased FlashImage; what it holds then.
  static std::vector<std::uint8_t> ReadBack(const std::string& text, ReadNotes& notes) {
    ClearFlashImage();
    ReadUpgradeText(text, notes);
    return {FlashImage, FlashImage + FlashSize};
  }
};

TEST_F(IntelHexWriterTest, ErasedImageIsTheEndRecordAlone) {
  const std::vector<std::uint8_t> image(FlashSize, 0xFF);
  EXPECT_EQ(IntelHexText(image.data(), FlashSize), ":00000001FF\r\n");
}

TEST_F(IntelHexWriterTest, RecordsOfSixteenBytesWithSegmentsAndChecksums) {
  const std::vector<std::uint8_t> image = ExpectedImage({
      {0x00000, {0x01, 0x02, 0x03}},              // a short run: the record is still 16 bytes
      {0x00010, std::vector<std::uint8_t>(16, 0x00)},
      {0x0FFF0, {0x5A}},                          // the last record of the first 64 KiB
      {0x10000, {0xA5}},                          // the first of the second
      {0x1FFFF, {0x77}},                          // the very last byte
  });
  EXPECT_EQ(IntelHexText(image.data(), FlashSize),
            ":10000000010203FFFFFFFFFFFFFFFFFFFFFFFFFFF7\r\n"
            ":1000100000000000000000000000000000000000E0\r\n"
            ":10FFF0005AFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFB6\r\n"
            ":020000021000EC\r\n"
            ":10000000A5FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF5A\r\n"
            ":10FFF000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF7799\r\n"
            ":00000001FF\r\n");
}

TEST_F(IntelHexWriterTest, OurReaderLoadsEveryImageBackWithoutAFault) {
  std::vector<std::vector<std::uint8_t>> images;
  images.emplace_back(FlashSize, 0x00);
  std::vector<std::uint8_t> pattern(FlashSize);
  for (std::uint32_t i = 0; i < FlashSize; ++i) {
    pattern[i] = (i / 300) % 2 == 0 ? static_cast<std::uint8_t>(i ^ (i >> 8)) : 0xFF;
  }
  images.push_back(pattern);
  images.push_back(ExpectedImage({{0x1FFF0, {0xFE}}}));
  for (const std::vector<std::uint8_t>& image : images) {
    ReadNotes notes;
    EXPECT_EQ(ReadBack(IntelHexText(image.data(), FlashSize), notes), image);
    EXPECT_EQ(notes.checksum_faults, 0U) << notes.Describe();
  }
}

}  // namespace
