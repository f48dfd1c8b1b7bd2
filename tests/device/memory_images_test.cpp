#include "device/memory_images.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MemoryImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
  }
  void TearDown() override { FreeImages(); }
};

bool AllErased(const std::uint8_t* begin, std::uint32_t size) {
  return std::all_of(begin, begin + size, [](std::uint8_t byte) { return byte == 0xFF; });
}

TEST_F(MemoryImagesTest, StartUpLeavesBothImagesErased) {
  EXPECT_TRUE(AllErased(FlashImage, FlashSize));
  EXPECT_TRUE(AllErased(EepromImage, EepromSize));
}

TEST_F(MemoryImagesTest, ClearFlashImageLeavesEepromAndSignatureAlone) {
  std::fill(FlashImage, FlashImage + FlashSize, 0x12);
  EepromImage[0] = 0x34;
  EepromImage[EepromSize - 1] = 0x56;
  SignatureBytes[0] = 0x1E;
  SignatureBytes[3] = 0x99;

  ClearFlashImage();

  EXPECT_TRUE(AllErased(FlashImage, FlashSize));
  EXPECT_EQ(EepromImage[0], 0x34);
  EXPECT_EQ(EepromImage[EepromSize - 1], 0x56);
  EXPECT_EQ(SignatureBytes[0], 0x1E);
  EXPECT_EQ(SignatureBytes[3], 0x99);
}

TEST_F(MemoryImagesTest, ClearImagesClearsBothButNotTheSignature) {
  FlashImage[0x1FFFF] = 0;
  EepromImage[17] = 0;
  SignatureBytes[1] = 0x97;
  ClearImages();
  EXPECT_TRUE(AllErased(FlashImage, FlashSize));
  EXPECT_TRUE(AllErased(EepromImage, EepromSize));
  EXPECT_EQ(SignatureBytes[1], 0x97);
}

// A command that ends before the chip has given its signature names none,
// and what a front end prints from the buffer is never left-over memory.
TEST(MemoryImagesLifetimeTest, EveryAllocationStartsWithAZeroSignatureNotRead) {
  ASSERT_TRUE(AllocImages());
  std::fill(SignatureBytes, SignatureBytes + 4, 0xAB);
  NoteSignatureRead();
  EXPECT_TRUE(SignatureRead());
  ASSERT_TRUE(AllocImages());
  EXPECT_FALSE(SignatureRead());
  EXPECT_TRUE(std::all_of(SignatureBytes, SignatureBytes + 4, [](std::uint8_t b) { return b == 0; }));
  FreeImages();
  EXPECT_FALSE(SignatureRead());
}

TEST(MemoryImagesLifetimeTest, FreeLeavesNoDanglingPointersAndClearingThenIsHarmless) {
  ASSERT_TRUE(AllocImages());
  FreeImages();
  EXPECT_EQ(FlashImage, nullptr);
  EXPECT_EQ(EepromImage, nullptr);
  EXPECT_EQ(SignatureBytes, nullptr);
  ClearImages();
}

}  // namespace
