// Host overhead per port access: the adapter's byte exchange over a port that
// does nothing, and over the trace wrapper writing to /dev/null.
#include <benchmark/benchmark.h>

#include "device/io/trace_backend.h"
#include "device/io/virtual_clock.h"
#include "device/port_adapter.h"

namespace {

constexpr int kAccessesPerTransfer = 32;

class NothingPort final : public PortBackend {
 public:
  void Write(std::uint16_t, std::uint8_t value) override { benchmark::DoNotOptimize(value); }
  std::uint8_t Read(std::uint16_t) override { return 0x40; }
};

void RunTransfers(benchmark::State& state) {
  std::uint8_t out = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SpiTransfer(out++));
  }
  state.counters["accesses/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kAccessesPerTransfer), benchmark::Counter::kIsRate);
}

void BM_SpiTransferOverNothingPort(benchmark::State& state) {
  NothingPort port;
  InstallPortBackend(&port);
  RunTransfers(state);
  InstallPortBackend(nullptr);
}
BENCHMARK(BM_SpiTransferOverNothingPort);

void BM_SpiTransferOverTrace(benchmark::State& state) {
  NothingPort port;
  VirtualClock clock;
  Opening<TraceBackend> trace = OpenTrace("/dev/null", port, clock);
  if (trace.error) {
    state.SkipWithError(Sentence(*trace.error).c_str());
    return;
  }
  InstallPortBackend(trace.opened.get());
  RunTransfers(state);
  InstallPortBackend(nullptr);
}
BENCHMARK(BM_SpiTransferOverTrace);

}  // namespace

BENCHMARK_MAIN();
