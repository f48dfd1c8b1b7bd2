// A whole upgrade and a whole verify on the simulated chip in virtual time:
// host CPU per run, the simulated hardware time, and the port accesses,
// which must equal what the protocol itself needs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_firmware.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/port_adapter.h"
#include "platform/virtual_clock.h"
#include "quiet_panel.h"
#include "sim/simulated_target.h"

namespace {

constexpr std::uint64_t kAccessesPerInstruction = 4 * 32;
constexpr std::uint64_t kEnterProgramming = 2;
constexpr std::uint64_t kRelease = 2;
constexpr std::uint64_t kConnect = kEnterProgramming + 4 * kAccessesPerInstruction;
constexpr std::uint64_t kChipErase = kAccessesPerInstruction + 3;
// 256 loads, the write and the one read that confirms it.
constexpr std::uint64_t kPerPage = 258 * kAccessesPerInstruction;
// The read-back pass: every byte of the flash.
constexpr std::uint64_t kReadBack = 131072 * kAccessesPerInstruction;
// The lock bits, then the first word of each of 512 pages, or every byte
// when no read-back pass follows.
constexpr std::uint64_t kEraseCheckFirstWords = (1 + 1024) * kAccessesPerInstruction;
constexpr std::uint64_t kEraseCheckWhole = (1 + 131072) * kAccessesPerInstruction;
// The lock bits read back and the signature read again.
constexpr std::uint64_t kLockCheck = 4 * kAccessesPerInstruction;

// Enter, enable, erase, connect, enable, the erase check, pages, the
// read-back pass, the lock and its check, release.
std::uint64_t UpgradeAccesses(std::uint64_t pages, bool read_back) {
  return kEnterProgramming + kAccessesPerInstruction + kChipErase + kConnect +
         kAccessesPerInstruction + (read_back ? kEraseCheckFirstWords : kEraseCheckWhole) +
         pages * kPerPage + (read_back ? kReadBack : 0) + kAccessesPerInstruction + kLockCheck +
         kRelease;
}

// Enter, enable, connect, the lock bits, every word and EEPROM byte, the
// signature again, release.
std::uint64_t VerifyAccesses() {
  return kEnterProgramming + kAccessesPerInstruction + kConnect + kAccessesPerInstruction +
         (2 * 65536 + 4096) * kAccessesPerInstruction + 3 * kAccessesPerInstruction + kRelease;
}


struct Bench {
  VirtualClock clock;
  SimulatedTarget target{clock};
  InstalledPort installed{target, clock};
  QuietPanel panel;

  // What one run left behind, taken before the bench goes away.
  struct Figures {
    std::uint64_t accesses = 0;
    std::uint64_t simulated_microseconds = 0;
    std::uint64_t violations = 0;
  };
  Figures Taken() {
    return {target.Counters().port_writes + target.Counters().status_reads, clock.Microseconds(),
            target.Counters().timing_violations};
  }
};

void Report(benchmark::State& state, const Bench::Figures& figures, std::uint64_t expected) {
  state.counters["port_accesses"] = static_cast<double>(figures.accesses);
  state.counters["protocol_accesses"] = static_cast<double>(expected);
  state.counters["simulated_s"] = static_cast<double>(figures.simulated_microseconds) / 1e6;
  state.counters["violations"] = static_cast<double>(figures.violations);
  if (figures.accesses != expected) {
    state.SkipWithError("port accesses differ from the protocol's count");
  }
}

// Arguments: non-blank pages, and 1 for the read-back pass (the default) or
// 0 without it. The simulated time at 1 us an access is what the hardware
// would take, so the two rows of a size show what the pass costs there.
void BM_Upgrade(benchmark::State& state) {
  const BenchFirmware images(state, static_cast<std::uint32_t>(state.range(0)) * 256);
  if (!images) {
    return;
  }
  const bool read_back = state.range(1) != 0;
  Bench::Figures figures;
  for (auto _ : state) {
    Bench bench;
    const UpgradeReport report = UpgradeDevice(bench.panel, {.verify_written_pages = read_back});
    if (report.outcome != CommandOutcome::Upgraded) {
      state.SkipWithError(Describe(report.outcome).text);
      break;
    }
    figures = bench.Taken();
  }
  Report(state, figures, UpgradeAccesses(static_cast<std::uint64_t>(state.range(0)), read_back));
}
BENCHMARK(BM_Upgrade)
    ->ArgsProduct({{1, 64, 256, 512}, {0, 1}})
    ->ArgNames({"pages", "read_back"})
    ->Unit(benchmark::kMillisecond);

void BM_Verify(benchmark::State& state) {
  const BenchFirmware images(state, 0);
  if (!images) {
    return;
  }
  Bench::Figures figures;
  for (auto _ : state) {
    Bench bench;
    if (const CommandOutcome outcome = VerifyDevice(bench.panel);
        outcome != CommandOutcome::Verified) {
      state.SkipWithError(Describe(outcome).text);
      break;
    }
    figures = bench.Taken();
  }
  Report(state, figures, VerifyAccesses());
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
