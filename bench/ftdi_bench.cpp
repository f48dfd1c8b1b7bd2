// Upgrades with the read-back pass through the FTDI cable, on the chip of
// the tests (tests/support/fake_ftdi_chip.h) in the USB model's virtual
// time: each transfer waits for its frame once (1 ms on the full-speed
// FT232R, 125 us on the high-speed chips), transfers in flight overlap,
// bytes move at the bus's rate (1 MB/s full speed, 40 MB/s high speed),
// the pins at the chip's clock, and the simulated chip is busy for its
// published maximums.
//
// The limit is what the model itself needs. Bit-bang: the waits (the
// chip's busy time) and every sample at the slower of the USB and the
// chip's clock. MPSSE: the waits, every bit at the clock, and the fewest
// transfers its buffers allow. ratio is the run over the limit, busy_ratio
// the run over the waits alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "bench_firmware.h"
#include "cables/cable.h"
#include "cables/ftdi/ftdi_cable.h"
#include "commands/command_outcome.h"
#include "counting_link.h"
#include "device/installation.h"
#include "limit_counters.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_ftdi_chip.h"
#include "tests/support/published_maximums.h"

namespace {

constexpr std::uint32_t kTwoPages = 2 * 256;
// Bit-bang's samples: two a bit, one to close each batch, one for each
// level of /RES set.
constexpr std::uint64_t kSamplesPerInstruction = 64;

struct Model {
  FtdiChipType type;
  FtdiMode mode;
  std::uint32_t sck_hz;
  std::uint32_t firmware_bytes;
};

// What each batch and line state needs at least, in transfers.
class TransferCountingLink final : public CountingLink {
 public:
  TransferCountingLink(Link& link, VirtualClock& clock, const Model& model) : CountingLink(link, clock), model_(model) {}

  std::uint64_t samples = 0;
  std::uint64_t fewest_transfers = 0;

 private:
  void CountLines(LineState state) override {
    ++fewest_transfers;  // one write; the bit-bang samples go with the next read
    samples += state == LineState::kReleased ? 2 : 1;
  }

  static std::uint64_t Chunks(std::uint64_t bytes, std::uint64_t buffer) { return (bytes + buffer - 1) / buffer; }

  void CountBatch(std::span<const Instruction> batch, bool replies) override {
    const std::uint64_t count = batch.size();
    samples += count * kSamplesPerInstruction + 1;
    if (replies) {
      const std::uint64_t buffer = model_.type == FtdiChipType::kFt232H ? 1024 : 4096;
      fewest_transfers += 2 * Chunks(count * 4, buffer);
    } else {
      fewest_transfers += 1;
    }
  }

  Model model_;
};

void BM_FtdiUpgrade(benchmark::State& state, const Model& model) {
  const BenchFirmware images(state, model.firmware_bytes);
  if (!images) {
    return;
  }
  for (auto _ : state) {
    VirtualClock clock;
    SimulatedTarget target(clock, 0);
    target.SetBusyTimes(kPublishedMaximums);
    FakeFtdiBus::Record bus;
    bus.listing.devices = {{model.type, 0x0403, 0x6001, 0, "bench", "B1"}};
    bus.chip.wiring = model.mode == FtdiMode::kMpsse ? FtdiPins{.reset = 3, .clock = 0, .mosi = 1, .miso = 2}
                                                     : FtdiPins{.reset = 4, .clock = 0, .mosi = 2, .miso = 1};
    bus.target = &target;
    bus.clock = &clock;
    InstallClock(&clock);
    InstallFtdiBusOpener(FakeFtdiBusOpener(bus));
    CableOptions options;
    options.entry = &FtdiCable();
    options.sck_hz = model.sck_hz;
    FtdiSettings(options).mode = model.mode;
    {
      const Opening<Cable> cable = Cable::Open(options);
      if (cable.error) {
        state.SkipWithError(Sentence(*cable.error).c_str());
        break;
      }
      const int start_transfers = bus.chip.transfers;
      TransferCountingLink counting(InstalledLink(), clock, model);
      const CountedUpgrade upgrade = counting.Upgrade();
      if (upgrade.report.outcome != CommandOutcome::Upgraded) {
        state.SkipWithError(Describe(upgrade.report.outcome).text);
        break;
      }
      const double run_s = upgrade.run_s;
      const double waits_s = upgrade.waits_s;
      const bool bitbang = model.mode == FtdiMode::kBitbang;
      const double transfer_s = model.type == FtdiChipType::kFt232R ? 1e-3 : 125e-6;
      double limit_s = waits_s;
      if (bitbang) {
        const double usb = model.type == FtdiChipType::kFt232R ? 1e6 : 40e6;
        const double chip = 16.0 * bus.chip.baud;
        limit_s += static_cast<double>(counting.samples) / std::min(usb, chip);
        state.counters["sck_hz"] = chip / 2;
        state.counters["samples"] = static_cast<double>(counting.samples);
      } else {
        const double sck_hz = (bus.chip.divide_by_5 ? 12e6 : 60e6) / ((1.0 + bus.chip.divisor) * 2);
        limit_s += static_cast<double>(counting.instructions) * 32 / sck_hz +
                   static_cast<double>(counting.fewest_transfers) * transfer_s;
        state.counters["sck_hz"] = sck_hz;
        state.counters["fewest_transfers"] = static_cast<double>(counting.fewest_transfers);
      }
      ReportAgainstLimit(state, run_s, limit_s);
      state.counters["waits_s"] = waits_s;
      state.counters["busy_ratio"] = run_s / waits_s;
      state.counters["transfers"] = bus.chip.transfers - start_transfers;
      state.counters["stalls"] = bus.chip.stalls;
      state.counters["violations"] = static_cast<double>(target.Counters().timing_violations);
    }
    InstallFtdiBusOpener({});
    InstallClock(nullptr);
  }
}

BENCHMARK_CAPTURE(BM_FtdiUpgrade, ft232r_bitbang_default,
                  Model{FtdiChipType::kFt232R, FtdiMode::kBitbang, 250000, kFirmwareBytes})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FtdiUpgrade, ft232r_bitbang_1mhz,
                  Model{FtdiChipType::kFt232R, FtdiMode::kBitbang, 1000000, kFirmwareBytes})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FtdiUpgrade, ft232r_bitbang_two_pages_default,
                  Model{FtdiChipType::kFt232R, FtdiMode::kBitbang, 250000, kTwoPages})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FtdiUpgrade, ft232h_mpsse_1mhz,
                  Model{FtdiChipType::kFt232H, FtdiMode::kMpsse, 1000000, kFirmwareBytes})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FtdiUpgrade, ft2232h_mpsse_1mhz,
                  Model{FtdiChipType::kFt2232H, FtdiMode::kMpsse, 1000000, kFirmwareBytes})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
