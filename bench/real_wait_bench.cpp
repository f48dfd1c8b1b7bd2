// The host's real clock on the simulated chip, and what the waits cost the
// processor: cpu_share_percent is the process's CPU time over the wall time.
// - A whole upgrade of a 98 KiB firmware (392 pages, no read-back pass): the
//   waits sleep, so the processor should be idle for nearly all of the run.
//   One run takes about 23 s.
// - A check on a cable paced at 100 us, 1 ms and 10 ms an access (--pace):
//   paces of a millisecond or more sleep, shorter ones spin. About 6 s in all.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "bench_firmware.h"
#include "cables/paced_backend.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "platform/steady_clock.h"
#include "quiet_panel.h"
#include "sim/simulated_target.h"

namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_RealWaitUpgrade(benchmark::State& state) {
  const BenchFirmware images(state, kFirmwareBytes);
  if (!images) {
    return;
  }
  for (auto _ : state) {
    SteadyClock clock;
    SimulatedTarget target(clock);
    InstalledPort installed(target, clock);
    QuietPanel panel;
    const double cpu_before = ProcessCpuSeconds();
    const auto wall_before = std::chrono::steady_clock::now();
    const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = false});
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
    const double cpu = ProcessCpuSeconds() - cpu_before;
    if (report.outcome != CommandOutcome::Upgraded) {
      state.SkipWithError(Describe(report.outcome).text);
      break;
    }
    state.counters["wall_s"] = wall.count();
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_share_percent"] = 100.0 * cpu / wall.count();
  }
}
BENCHMARK(BM_RealWaitUpgrade)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_RealWaitPacedCheck(benchmark::State& state) {
  const BenchFirmware images(state, 0);
  if (!images) {
    return;
  }
  const auto pace = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    SteadyClock clock;
    SimulatedTarget target(clock);
    PacedBackend paced(target, clock, pace);
    InstalledPort installed(paced, clock);
    QuietPanel panel;
    const double cpu_before = ProcessCpuSeconds();
    const auto wall_before = std::chrono::steady_clock::now();
    const CommandOutcome outcome = CheckDevice(panel);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
    const double cpu = ProcessCpuSeconds() - cpu_before;
    if (outcome != CommandOutcome::FoundMega103) {
      state.SkipWithError(Describe(outcome).text);
      break;
    }
    state.counters["wall_s"] = wall.count();
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_share_percent"] = 100.0 * cpu / wall.count();
  }
}
BENCHMARK(BM_RealWaitPacedCheck)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
