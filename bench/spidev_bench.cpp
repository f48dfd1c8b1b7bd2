// The SPI cable's upgrade of a 98 KiB firmware with the read-back pass, in
// virtual time, on the kernel's cost as a model: each ioctl 20 us, each bit
// its period at the bus speed, and the simulated chip busy as long as its
// published maximums allow. The limit that the model gives is the waits
// alone (what the upgrade's waits ask for: the same upgrade on a bus that
// costs nothing, its sleeps added up), plus every bit at the bus speed,
// plus the fewest ioctls that the driver's buffer allows; ratio is the
// upgrade's time over it, waits_ratio the limit over the waits alone.
// Arguments: SCK in Hz, the driver's buffer in bytes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_firmware.h"
#include "cables/cable.h"
#include "cables/gpio/gpio_cable.h"
#include "cables/spidev/spidev_cable.h"
#include "cables/spidev/spidev_link.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "limit_counters.h"
#include "platform/virtual_clock.h"
#include "quiet_panel.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_gpio_chip.h"
#include "tests/support/fake_spi_bus.h"
#include "tests/support/published_maximums.h"

namespace {

constexpr std::uint64_t kIoctlMicroseconds = 20;

// The virtual clock, with the milliseconds that the waits sleep added up.
class SleepCountingClock final : public Clock {
 public:
  explicit SleepCountingClock(VirtualClock& clock) : clock_(clock) {}
  std::uint32_t Milliseconds() override { return clock_.Milliseconds(); }
  std::uint64_t Microseconds() override { return clock_.Microseconds(); }
  void WaitMicroseconds(std::uint32_t microseconds) override { clock_.WaitMicroseconds(microseconds); }
  void Sleep(std::uint32_t milliseconds) override {
    slept_ms += milliseconds;
    clock_.Sleep(milliseconds);
  }
  std::uint64_t slept_ms = 0;

 private:
  VirtualClock& clock_;
};

struct Run {
  std::uint64_t microseconds = 0;
  std::uint64_t slept_ms = 0;
  std::uint64_t bits = 0;
  std::uint64_t messages = 0;
  std::uint64_t violations = 0;
  bool upgraded = false;
};

// One upgrade through the SPI cable at `sck_hz`, or on a bus that costs no
// time when `sck_hz` is 0.
Run Upgrade(std::uint32_t sck_hz, std::size_t buffer_bytes) {
  VirtualClock clock;
  SimulatedTarget target(clock, 0);
  target.SetBusyTimes(kPublishedMaximums);
  SleepCountingClock counting(clock);
  FakeGpioChip::Record reset;
  FakeSpiBus::Record bus;
  bus.buffer_bytes = buffer_bytes;
  bus.message_microseconds = sck_hz != 0 ? kIoctlMicroseconds : 0;
  InstallClock(&counting);
  InstallGpioChipOpener(FakeGpioOpener(reset, &target));
  InstallSpiBusOpener(FakeSpiOpener(bus, &target, sck_hz != 0 ? &clock : nullptr, &reset));
  CableOptions options;
  options.entry = &SpidevCable();
  SpidevSettingsOf(options) = {"/dev/spidev0.0", "gpiochip0", 25};
  options.sck_hz = sck_hz != 0 ? sck_hz : kFastestSckHz;
  Run run;
  {
    const Opening<Cable> cable = Cable::Open(options);
    if (!cable.error) {
      QuietPanel panel;
      run.upgraded = UpgradeDevice(panel).outcome == CommandOutcome::Upgraded;
    }
  }
  run.microseconds = clock.Microseconds();
  run.slept_ms = counting.slept_ms;
  run.bits = bus.bits;
  run.messages = bus.messages.size();
  run.violations = target.Counters().timing_violations;
  InstallSpiBusOpener({});
  InstallGpioChipOpener({});
  InstallClock(nullptr);
  return run;
}

void BM_SpidevUpgrade(benchmark::State& state) {
  const BenchFirmware images(state, kFirmwareBytes);
  if (!images) {
    return;
  }
  const auto sck_hz = static_cast<std::uint32_t>(state.range(0));
  const auto buffer_bytes = static_cast<std::size_t>(state.range(1));
  const Run waits = Upgrade(0, buffer_bytes);
  Run run;
  for (auto _ : state) {
    run = Upgrade(sck_hz, buffer_bytes);
    if (!run.upgraded || !waits.upgraded) {
      state.SkipWithError("the upgrade failed");
      break;
    }
  }
  const std::uint64_t instructions = run.bits / 32;
  const std::size_t per_message = InstructionsPerMessage(buffer_bytes);
  const std::uint64_t fewest_messages = (instructions + per_message - 1) / per_message;
  const double waits_s = static_cast<double>(waits.slept_ms) / 1e3;
  const double limit_s = waits_s +
                         static_cast<double>(run.bits) / sck_hz +
                         static_cast<double>(fewest_messages * kIoctlMicroseconds) / 1e6;
  const double simulated_s = static_cast<double>(run.microseconds) / 1e6;
  ReportAgainstLimit(state, simulated_s, limit_s);
  state.counters["waits_s"] = waits_s;
  state.counters["waits_ratio"] = limit_s / waits_s;
  state.counters["ioctls"] = static_cast<double>(run.messages);
  state.counters["fewest_ioctls"] = static_cast<double>(fewest_messages);
  state.counters["violations"] = static_cast<double>(run.violations);
  if (run.violations != 0) {
    state.SkipWithError("instructions reached a busy chip");
  }
}
BENCHMARK(BM_SpidevUpgrade)
    ->ArgsProduct({{250'000, 1'000'000, 1'500'000}, {4096}})
    ->Args({1'000'000, 65536})
    ->ArgNames({"sck_hz", "bufsiz"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
