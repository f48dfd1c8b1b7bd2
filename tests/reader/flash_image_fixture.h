#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "device/memory_images.h"

// Bytes expected at consecutive flash addresses from `address`.
struct StoredBytes {
  std::uint32_t address;
  std::vector<std::uint8_t> bytes;
};

// An erased image with `stored` laid over it.
inline std::vector<std::uint8_t> ExpectedImage(const std::vector<StoredBytes>& stored) {
  std::vector<std::uint8_t> image(FlashSize, 0xFF);
  for (const StoredBytes& span : stored) {
    for (std::size_t k = 0; k < span.bytes.size(); ++k) {
      image.at(span.address + k) = span.bytes[k];
    }
  }
  return image;
}

// Compares the whole FlashImage and names the first address that differs.
inline ::testing::AssertionResult FlashImageIs(const std::vector<std::uint8_t>& expected) {
  for (std::uint32_t address = 0; address < FlashSize; ++address) {
    if (FlashImage[address] != expected[address]) {
      char text[80];
      std::snprintf(text, sizeof text, "first difference at 0x%05X: 0x%02X, expected 0x%02X",
                    address, FlashImage[address], expected[address]);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// A freshly allocated, erased FlashImage for each test, and a scratch file.
class FlashImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearFlashImage();
  }
  void TearDown() override {
    FreeImages();
    std::remove(ScratchPath().c_str());
  }

  static std::string ScratchPath() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "_" + test->name();
    for (char& c : name) {
      if (c == '/') {
        c = '_';
      }
    }
    return ::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".ufw";
  }

  static std::string WriteScratchFile(const std::string& text) {
    const std::string path = ScratchPath();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};
