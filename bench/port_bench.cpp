// Host overhead per port access: the adapter's byte exchange over a port that
// does nothing, and over the trace wrapper writing to /dev/null, its times
// taken from a virtual clock and from the host's steady clock. The
// difference of ns_per_access between a traced and the untraced row is what
// the trace costs an access; between the page read through the port link
// and the untraced row, what the link costs one.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "cables/trace_backend.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/steady_clock.h"
#include "platform/virtual_clock.h"

namespace {

constexpr int kAccessesPerTransfer = 32;
constexpr int kTransfersPerInstruction = 4;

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
  state.counters["ns_per_access"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kAccessesPerTransfer),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpiTransferOverNothingPort(benchmark::State& state) {
  NothingPort port;
  InstallPortBackend(&port);
  RunTransfers(state);
  InstallPortBackend(nullptr);
}
BENCHMARK(BM_SpiTransferOverNothingPort);

// A page of flash reads in one batch, as the read-back sends it.
void BM_PageReadThroughPortLinkOverNothingPort(benchmark::State& state) {
  NothingPort port;
  InstallPortBackend(&port);
  std::array<std::uint32_t, kPageSize> addresses{};
  std::iota(addresses.begin(), addresses.end(), 0U);
  for (auto _ : state) {
    ReadFlashBytes(addresses, [](std::size_t, std::uint8_t byte) {
      benchmark::DoNotOptimize(byte);
      return true;
    });
  }
  InstallPortBackend(nullptr);
  state.counters["ns_per_access"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kPageSize * kTransfersPerInstruction *
                          kAccessesPerTransfer),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageReadThroughPortLinkOverNothingPort);

template <typename TraceClock>
void BM_SpiTransferOverTrace(benchmark::State& state) {
  NothingPort port;
  TraceClock clock;
  Opening<TraceBackend> trace = OpenTrace("/dev/null", port, clock);
  if (trace.error) {
    state.SkipWithError(Sentence(*trace.error).c_str());
    return;
  }
  InstallPortBackend(trace.opened.get());
  RunTransfers(state);
  InstallPortBackend(nullptr);
}
BENCHMARK(BM_SpiTransferOverTrace<VirtualClock>);
BENCHMARK(BM_SpiTransferOverTrace<SteadyClock>);

}  // namespace

BENCHMARK_MAIN();
