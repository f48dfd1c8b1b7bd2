#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// The size of a whole firmware, as the upgrade benchmarks write it.
inline constexpr std::uint32_t kFirmwareBytes = 98 * 1024;

// The memory images for one benchmark, freed when it ends: the first
// `bytes` of the flash image filled with data, the rest of the images
// blank. Without memory for them the benchmark is skipped, and this is
// false.
class BenchFirmware {
 public:
  BenchFirmware(benchmark::State& state, std::uint32_t bytes);
  ~BenchFirmware();
  BenchFirmware(const BenchFirmware&) = delete;
  BenchFirmware& operator=(const BenchFirmware&) = delete;

  explicit operator bool() const { return allocated_; }

 private:
  bool allocated_;
};
