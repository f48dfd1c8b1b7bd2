#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture of 8-bit RGB pixels, rows top to bottom.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// The picture as a PNG file: its bytes, compressed with stored deflate
// blocks only (no compressor needed; a viewer reads them all the same).
std::vector<std::uint8_t> PngBytes(const RgbPicture& picture);
