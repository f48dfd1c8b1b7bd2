// The Arduino cable's upgrade of a 98 KiB firmware with the read-back pass,
// in virtual time, on a model of what the link costs: every byte on the
// wire at the baud rate (10 bits), every instruction at the sketch's own
// SPI clock (125 kHz on a 16 MHz board), the sketch's own delays, and the
// simulated chip busy as long as its published maximums allow. The link's
// limit is that cost with nothing wasted: the board's start, the bytes, the
// SPI, the sketch's delays (its 30 ms after each commit counted in the
// chip's 56 ms page wait, which the host keeps), and the waits the host
// keeps alone (the erase, the /RES pulse, the enable and the lock bits);
// ratio is the upgrade's time over it. Argument: the sketch's baud rate.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_firmware.h"
#include "cables/arduino_isp/arduino_isp_cable.h"
#include "cables/arduino_isp/arduino_isp_link.h"
#include "cables/cable.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/waits.h"
#include "limit_counters.h"
#include "platform/virtual_clock.h"
#include "quiet_panel.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_isp_sketch.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/published_maximums.h"

namespace {

constexpr std::uint32_t kBootMs = 1500;
// An upgrade enables the chip twice: at the start and after the erase.
constexpr std::uint32_t kEnters = 2;

struct Run {
  double simulated_s = 0;
  double limit_s = 0;
  std::uint64_t commands = 0;
  std::uint64_t violations = 0;
  bool upgraded = false;
};

Run Upgrade(std::uint32_t baud) {
  VirtualClock clock;
  SimulatedTarget target(clock, 0);
  target.SetBusyTimes(kPublishedMaximums);
  FakeIspSketch sketch(clock, target, baud, kBootMs);
  FakeSerialRecord serial;
  BoardServicingClock servicing(clock, [&sketch](std::uint64_t until_us) { sketch.RunUntil(until_us); });
  InstallClock(&servicing);
  InstallSerialPortOpener(FakeSerialOpener(sketch, clock, serial));
  CableOptions options;
  options.entry = &ArduinoIspCable();
  ArduinoIspSettingsOf(options) = {"/dev/ttyACM0", baud};
  Run run;
  {
    const Opening<Cable> cable = Cable::Open(options);
    if (!cable.error) {
      QuietPanel panel;
      run.upgraded = UpgradeDevice(panel).outcome == CommandOutcome::Upgraded;
    }
  }
  run.simulated_s = static_cast<double>(clock.Microseconds()) / 1e6;
  const double byte_s = 10.0 / baud;
  const double wire_s = static_cast<double>(sketch.bytes_taken + sketch.bytes_sent) * byte_s;
  const double spi_s = static_cast<double>(sketch.instructions) * 32 / FakeIspSketch::kSpiHz;
  const double commits_s = sketch.commits * (PageWriteWaitMs(TimingClass) / 1e3);
  const double own_delays_s = static_cast<double>(sketch.delay_us) / 1e6 - sketch.commits * (kSketchCommitMs / 1e3);
  const double host_waits_s = (EraseWaitMs(TimingClass) + kPulseHeldMs + kPulseReleasedMs + kPulseHeldAgainMs +
                               kEnters * (kAllLowMs + kHeldBeforeEnableMs) + LockBitsWaitMs(TimingClass)) /
                              1e3;
  run.limit_s = kBootMs / 1e3 + wire_s + spi_s + own_delays_s + commits_s + host_waits_s;
  run.commands = static_cast<std::uint64_t>(sketch.commands);
  run.violations = target.Counters().timing_violations;
  InstallSerialPortOpener({});
  InstallClock(nullptr);
  return run;
}

void BM_ArduinoIspUpgrade(benchmark::State& state) {
  const BenchFirmware images(state, kFirmwareBytes);
  if (!images) {
    return;
  }
  const auto baud = static_cast<std::uint32_t>(state.range(0));
  Run run;
  for (auto _ : state) {
    run = Upgrade(baud);
    if (!run.upgraded) {
      state.SkipWithError("the upgrade failed");
      break;
    }
  }
  ReportAgainstLimit(state, run.simulated_s, run.limit_s);
  state.counters["commands"] = static_cast<double>(run.commands);
  state.counters["violations"] = static_cast<double>(run.violations);
  if (run.violations != 0) {
    state.SkipWithError("instructions reached a busy chip");
  }
}
BENCHMARK(BM_ArduinoIspUpgrade)->Arg(19200)->Arg(115200)->ArgNames({"baud"})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
