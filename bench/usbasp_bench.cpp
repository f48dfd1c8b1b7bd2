// A whole upgrade of a 98 KiB firmware with the read-back pass through the
// USBasp cable, on the USBasp of the tests (tests/support/fake_usbasp.h)
// in its USB model's virtual time: a low-speed control transfer per
// request, its setup and each 8-byte packet a 1 ms frame, every ISP bit its
// period at the chosen clock, the simulated chip busy for its published
// maximums. The limit is what that model needs at least: the waits, every
// instruction's bits at the clock, and the fewest frames for the batches
// and line states the device layer asked for (a run of page loads or of
// reads at consecutive places a byte each, in requests of at most 255
// bytes; any other instruction a request of its own; a connect or
// disconnect each); ratio is the run over it. Argument: --sck-hz.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_firmware.h"
#include "cables/cable.h"
#include "cables/usbasp/usbasp_cable.h"
#include "commands/command_outcome.h"
#include "counting_link.h"
#include "device/installation.h"
#include "device/link.h"
#include "limit_counters.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_libusb.h"
#include "tests/support/published_maximums.h"

namespace {

constexpr std::uint64_t kLargestBlock = 255;

// Where a page load or a read puts or takes its byte: the memory (0 flash,
// 1 page buffer, 2 EEPROM; -1 another instruction) and the place in it. A
// block request moves a run of these at consecutive places.
struct Place {
  int memory = -1;
  std::uint32_t at = 0;
};

Place PlaceOf(const Instruction& instruction) {
  const std::uint32_t word = (static_cast<std::uint32_t>(instruction[1]) << 8) | instruction[2];
  switch (instruction[0]) {
    case 0x40:
    case 0x48:
      return {1, 2 * (instruction[2] & 0x7FU) + (instruction[0] == 0x48 ? 1U : 0U)};
    case 0x20:
    case 0x28:
      return {0, 2 * word + (instruction[0] == 0x28 ? 1U : 0U)};
    case 0xA0:
      return {2, word};
    default:
      return {};
  }
}

// What each batch and line state needs at least, in frames.
class FrameCountingLink final : public CountingLink {
 public:
  using CountingLink::CountingLink;

  std::uint64_t fewest_frames = 0;

 private:
  void CountLines(LineState state) override {
    const bool held = state == LineState::kAllLow || state == LineState::kHeld;
    if (held != held_) {
      fewest_frames += FakeUsbasp::FramesOf(0);
      held_ = held;
    }
  }

  void CountBatch(std::span<const Instruction> batch, bool) override {
    std::uint64_t run = 0;
    const auto end_run = [&] {
      if (run > 0) {
        fewest_frames += (run + kLargestBlock - 1) / kLargestBlock + (run + 7) / 8;
      }
      run = 0;
    };
    Place last;
    for (const Instruction& instruction : batch) {
      const Place place = PlaceOf(instruction);
      if (place.memory >= 0 && place.memory == last.memory && place.at == last.at + 1) {
        ++run;
      } else {
        end_run();
        if (place.memory >= 0) {
          run = 1;
        } else {
          fewest_frames += FakeUsbasp::FramesOf(4);
        }
      }
      last = place;
    }
    end_run();
  }

  bool held_ = false;
};

void BM_UsbaspUpgrade(benchmark::State& state) {
  const BenchFirmware images(state, kFirmwareBytes);
  if (!images) {
    return;
  }
  const auto sck_hz = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    VirtualClock clock;
    SimulatedTarget target(clock, 0);
    target.SetBusyTimes(kPublishedMaximums);
    FakeLibusb::Record usb;
    usb.target = &target;
    usb.clock = &clock;
    FakeLibusb libusb(usb);
    InstallClock(&clock);
    CableOptions options;
    options.entry = &UsbaspCable();
    options.sck_hz = sck_hz;
    {
      const Opening<Cable> cable = Cable::Open(options);
      if (cable.error) {
        state.SkipWithError(Sentence(*cable.error).c_str());
        break;
      }
      const int start_transfers = usb.devices.front().firmware.transfers;
      FrameCountingLink counting(InstalledLink(), clock);
      const CountedUpgrade upgrade = counting.Upgrade();
      if (upgrade.report.outcome != CommandOutcome::Upgraded) {
        state.SkipWithError(Describe(upgrade.report.outcome).text);
        break;
      }
      const FakeUsbasp::Record& firmware = usb.devices.front().firmware;
      const double waits_s = upgrade.waits_s;
      const double bits_s = static_cast<double>(counting.instructions) * 32 / firmware.fastest_sck_hz;
      const double frames_s = static_cast<double>(counting.fewest_frames * FakeUsbasp::kFrameUs) / 1e6;
      const double limit_s = waits_s + bits_s + frames_s;
      ReportAgainstLimit(state, upgrade.run_s, limit_s);
      state.counters["waits_s"] = waits_s;
      state.counters["bits_s"] = bits_s;
      state.counters["requests"] = firmware.transfers - start_transfers;
      state.counters["fewest_frames"] = static_cast<double>(counting.fewest_frames);
      state.counters["sck_hz"] = firmware.fastest_sck_hz;
      state.counters["violations"] = static_cast<double>(target.Counters().timing_violations);
      state.counters["firmware_commits"] = firmware.firmware_commits;
      if (target.Counters().timing_violations != 0 || firmware.firmware_commits != 0) {
        state.SkipWithError("an instruction reached a busy chip, or the firmware committed a page");
      }
    }
    InstallClock(nullptr);
  }
}
BENCHMARK(BM_UsbaspUpgrade)
    ->Arg(250'000)
    ->Arg(375'000)
    ->Arg(1'500'000)
    ->ArgName("sck_hz")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
