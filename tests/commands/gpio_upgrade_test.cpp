// A whole upgrade of the simulated chip through the GPIO cable's mapping,
// in virtual time: the same protocol arrives on three lines and MISO.
#include <gtest/gtest.h>

#include <cerrno>

#include "cables/gpio/gpio_backend.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_gpio_chip.h"
#include "tests/support/locked_with_the_image.h"
#include "tests/support/outcome_printer.h"
#include "tests/support/recording_panel.h"

namespace {

class GpioUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
    Opening<PortBackend> port =
        OpenGpioPort({"gpiochip0", 25, 10, 11, 9}, FakeGpioOpener(record, &target));
    ASSERT_FALSE(port.error);
    gpio = std::move(port.opened);
    InstallPortBackend(gpio.get());
    InstallClock(&clock);
  }
  void TearDown() override {
    InstallPortBackend(nullptr);
    InstallClock(nullptr);
    FreeImages();
  }

  VirtualClock clock;
  SimulatedTarget target{clock};
  FakeGpioChip::Record record;
  std::unique_ptr<PortBackend> gpio;
  RecordingPanel panel;
};

TEST_F(GpioUpgradeTest, UpgradesConfirmsLocksAndLeavesTheTargetRunning) {
  for (std::uint32_t i = 0; i < 4 * kPageSize; ++i) {
    FlashImage[i] = static_cast<std::uint8_t>(i * 7);
  }
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_EQ(report.outcome, CommandOutcome::Upgraded);
  EXPECT_EQ(report.pages_written, 4);
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  ExpectLockedWithTheImage(target);
  EXPECT_EQ(record.levels, (std::array<int, 3>{1, 0, 0})) << "the target runs";
}

// Lines that go away while the pages are written: nothing more reaches the
// chip, the command ends unconfirmed and unlocked, and the cause is kept
// for its report.
TEST_F(GpioUpgradeTest, LinesThatGoAwayEndTheUpgradeUnlockedWithTheirFailureKept) {
  for (std::uint32_t i = 0; i < 4 * kPageSize; ++i) {
    FlashImage[i] = static_cast<std::uint8_t>(i * 7);
  }
  record.failing_set = 20'000;
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_NE(report.outcome, CommandOutcome::Upgraded);
  EXPECT_LT(report.pages_confirmed, 4);
  EXPECT_EQ(target.LockBits(), 0xFF);
  const std::optional<Error> failure = gpio->TakeFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, Error::Kind::Cable);
  EXPECT_EQ(failure->lead, "The cable failed: setting the GPIO lines of gpiochip0");
  EXPECT_EQ(failure->error_number, ENODEV);
}

TEST_F(GpioUpgradeTest, AbsentTargetCannotBeFound) {
  target.Unplug(false);
  FlashImage[0] = 0x00;
  EXPECT_EQ(UpgradeDevice(panel).outcome, CommandOutcome::TargetNotFound);
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::TargetNotFound);
}

}  // namespace
