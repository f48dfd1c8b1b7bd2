// The waits of each supply row as the simulated chip sees them in virtual
// time: a chip as slow as the row allows is upgraded without a violation;
// one slower than that, in its pages or its erase, is caught and never
// reported upgraded. DelayMs(n) waits more than n ms and less than n + 1,
// so "slower" is by kSlowerMs; the erase runs on unharmed while /RES stays
// held after its wait, for kPulseHeldMs.
#include <gtest/gtest.h>

#include <string>

#include "cables/cable.h"
#include "cables/simulator/simulator_cable.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "device/waits.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/installed_simulator.h"
#include "tests/support/outcome_printer.h"
#include "tests/support/recording_panel.h"

namespace {

constexpr std::uint32_t kSlowerMs = 2;

struct SupplyRow {
  double volts;
  std::uint32_t page_write_ms;
};

class SupplyWaitsUpgradeTest : public ::testing::TestWithParam<SupplyRow> {
 protected:
  void SetUp() override {
    InstallClock(&clock_);
    ASSERT_TRUE(AllocImages());
    ClearImages();
    for (std::uint32_t i = 0; i < 3 * kPageSize; ++i) {
      FlashImage[i] = static_cast<std::uint8_t>(i * 13);
    }
  }
  void TearDown() override {
    FreeImages();
    InstallClock(nullptr);
  }

  // An upgrade, with the waits for the row's supply, of a simulated chip
  // busy `page_ms` after a page and `erase_ms` after the erase.
  struct Run {
    UpgradeReport report;
    std::uint64_t violations;
  };
  Run UpgradeOnAChipBusy(std::uint32_t page_ms, std::uint32_t erase_ms) {
    CableOptions options;
    options.entry = &SimulatorCable();
    SimulatorSettings(options).faults.busy.page_ms = page_ms;
    SimulatorSettings(options).faults.busy.erase_ms = erase_ms;
    const Opening<Cable> cable = Cable::Open(options);
    EXPECT_FALSE(cable.error);
    const InstalledSupply supply(GetParam().volts);
    // Old firmware where the new one has none: only the erase clears it.
    InstalledSimulator().Flash()[FlashSize - 1] = 0x00;
    RecordingPanel panel;
    const UpgradeReport report = UpgradeDevice(panel);
    return {report, InstalledSimulator().Counters().timing_violations};
  }

  VirtualClock clock_;
};

TEST_P(SupplyWaitsUpgradeTest, WaitsAsLongAsTheRowSaysAndNoLess) {
  const std::uint32_t row_ms = GetParam().page_write_ms;
  const Run in_time = UpgradeOnAChipBusy(row_ms, 2 * row_ms);
  EXPECT_EQ(in_time.report.outcome, CommandOutcome::Upgraded);
  EXPECT_EQ(in_time.violations, 0U);

  for (const Run& too_slow : {UpgradeOnAChipBusy(row_ms + kSlowerMs, 2 * row_ms),
                              UpgradeOnAChipBusy(row_ms, 2 * row_ms + kPulseHeldMs + kSlowerMs)}) {
    EXPECT_NE(too_slow.report.outcome, CommandOutcome::Upgraded);
    EXPECT_GT(too_slow.violations, 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SupplyWaitsUpgradeTest,
                         ::testing::Values(SupplyRow{3.2, 56}, SupplyRow{3.6, 43}, SupplyRow{4.5, 35},
                                           SupplyRow{5.0, 22}, SupplyRow{5.5, 22}),
                         [](const ::testing::TestParamInfo<SupplyRow>& info) {
                           return std::to_string(static_cast<int>(info.param.volts * 10)) + "Decivolts";
                         });

}  // namespace
