#include "bench_firmware.h"

#include "device/memory_images.h"

BenchFirmware::BenchFirmware(benchmark::State& state, std::uint32_t bytes) : allocated_(AllocImages()) {
  if (!allocated_) {
    state.SkipWithError("no memory for the images");
    return;
  }
  ClearImages();
  for (std::uint32_t i = 0; i < bytes; ++i) {
    FlashImage[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 11);
  }
}

BenchFirmware::~BenchFirmware() { FreeImages(); }
