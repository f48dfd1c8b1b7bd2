// Host cost of the simulated chip: port accesses per second through the
// adapter, and a whole-chip job (erase, 512 pages written, every word read
// back) in virtual time, with the hardware time that job would take.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "device/installation.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"

namespace {

constexpr int kAccessesPerTransfer = 32;  // 24 writes and 8 reads
constexpr int kPages = 512;
constexpr std::uint32_t kWords = 65536;

void BM_SimulatedAccesses(benchmark::State& state) {
  VirtualClock clock;
  SimulatedTarget target(clock);
  InstalledPort installed(target, clock);
  EnterProgramming();
  if (!ProgrammingEnable()) {
    state.SkipWithError("the simulated chip did not enable");
    return;
  }
  std::uint8_t out = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SpiTransfer(out++));
  }
  state.counters["accesses/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kAccessesPerTransfer), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedAccesses);

void BM_FullChipWriteAndReadBack(benchmark::State& state) {
  if (!AllocImages()) {
    state.SkipWithError("no memory for the images");
    return;
  }
  std::vector<std::uint8_t> image(kPages * 256);
  std::mt19937 random(7);
  for (std::uint8_t& byte : image) {
    byte = static_cast<std::uint8_t>(random());
  }
  SimulatorCounters counters;
  double simulated_seconds = 0;
  std::uint64_t mismatches = 0;
  for (auto _ : state) {
    VirtualClock clock;
    SimulatedTarget target(clock);
    InstalledPort installed(target, clock);
    EnterProgramming();
    ProgrammingEnable();
    ChipErase();
    ConnectDevice(1);
    ProgrammingEnable();
    for (int page = 0; page < kPages; ++page) {
      LoadPage(image.data() + page * 256);
      WritePage(static_cast<std::uint8_t>(page >> 1), static_cast<std::uint8_t>((page & 1) * 0x80));
    }
    for (std::uint32_t word = 0; word < kWords; ++word) {
      const auto address = static_cast<std::uint16_t>(word);
      mismatches += ReadProgramMemory(address, false) != image[2 * word] ? 1 : 0;
      mismatches += ReadProgramMemory(address, true) != image[2 * word + 1] ? 1 : 0;
    }
    ReleaseTarget();
    counters = target.Counters();
    simulated_seconds = static_cast<double>(clock.Microseconds()) / 1e6;
  }
  FreeImages();
  if (mismatches != 0 || counters.timing_violations != 0 || counters.pages_written != kPages) {
    state.SkipWithError("the round trip did not come back equal and in time");
    return;
  }
  state.counters["port_accesses"] = static_cast<double>(counters.port_writes + counters.status_reads);
  state.counters["pages_written"] = static_cast<double>(counters.pages_written);
  state.counters["violations"] = static_cast<double>(counters.timing_violations);
  state.counters["hardware_s"] = simulated_seconds;
}
BENCHMARK(BM_FullChipWriteAndReadBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
