#include "device/port_adapter.h"

#include <gtest/gtest.h>

#include <csignal>

#include <cstdint>
#include <vector>

#include "device/installation.h"
#include "platform/interruption.h"
#include "platform/virtual_clock.h"
#include "tests/support/recording_backend.h"

namespace {

using Access = RecordingBackend::Access;

class PortAdapterTest : public ::testing::Test {
 protected:
  RecordingBackend port;
  VirtualClock clock;
  InstalledPort installed{port, clock};
};

TEST_F(PortAdapterTest, SpiTransferWritesEachBitAsThreeLineBytesWithOneReadAfterTheFirst) {
  SpiTransfer(0xAC);

  const std::vector<std::uint8_t> per_bit[] = {
      {0xA7, 0xE7, 0xA7}, {0x87, 0xC7, 0x87}, {0xA7, 0xE7, 0xA7}, {0x87, 0xC7, 0x87},
      {0xA7, 0xE7, 0xA7}, {0xA7, 0xE7, 0xA7}, {0x87, 0xC7, 0x87}, {0x87, 0xC7, 0x87}};
  std::vector<Access> expected;
  for (const auto& lines : per_bit) {
    expected.push_back({'W', kDataRegister, lines[0]});
    expected.push_back({'R', kStatusRegister, 0x00});
    expected.push_back({'W', kDataRegister, lines[1]});
    expected.push_back({'W', kDataRegister, lines[2]});
  }
  EXPECT_EQ(port.accesses(), expected);
  EXPECT_EQ(clock.MillisecondReadings(), 0U) << "a transfer must not wait";
}

struct MisoCase {
  const char* name;
  std::vector<std::uint8_t> statuses;
  std::uint8_t idle_status;
  std::uint8_t expected;
};

void PrintTo(const MisoCase& c, std::ostream* os) { *os << c.name; }

class MisoSamplingTest : public PortAdapterTest, public ::testing::WithParamInterface<MisoCase> {};

TEST_P(MisoSamplingTest, OnlyStatusBitSixCounts) {
  for (std::uint8_t status : GetParam().statuses) {
    port.QueueStatus(status);
  }
  port.SetIdleStatus(GetParam().idle_status);
  EXPECT_EQ(SpiTransfer(0x00), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, MisoSamplingTest,
    ::testing::Values(MisoCase{"AlwaysSet", {}, 0x40, 0xFF},
                      MisoCase{"OnlyFirst", {0x40}, 0x00, 0x80},
                      MisoCase{"Never", {}, 0x00, 0x00},
                      MisoCase{"OtherBitsAlwaysSet", {}, 0xBF, 0x00},
                      MisoCase{"AllBitsAtLastSampleOnly", {0, 0, 0, 0, 0, 0, 0, 0xFF}, 0x00, 0x01},
                      MisoCase{"OtherBitsSetWithMiso", {}, 0xFF, 0xFF}),
    [](const ::testing::TestParamInfo<MisoCase>& info) { return info.param.name; });

TEST_F(PortAdapterTest, DataRegisterAfterEachLineSequence) {
  EnterProgramming();
  SpiTransfer(0xFF);
  EXPECT_EQ(port.LastWrite(), 0xA7);
  SpiTransfer(0x00);
  EXPECT_EQ(port.LastWrite(), 0x87);
  ReleaseTarget();
  EXPECT_EQ(port.LastWrite(), 0x10);
}

TEST_F(PortAdapterTest, EnterProgrammingHoldsResetWithSckLowForMoreThanThirtyTwoMilliseconds) {
  const std::uint64_t start = clock.Microseconds();
  EnterProgramming();
  ASSERT_EQ(port.Writes(), (std::vector<std::uint8_t>{0x00, 0x87}));
  EXPECT_GT(clock.Microseconds() - start, 32'000U);
}

TEST_F(PortAdapterTest, ReleaseTargetWritesTwoBytesWithoutWaiting) {
  SpiTransfer(0xFF);
  port.Clear();
  ReleaseTarget();
  EXPECT_EQ(port.Writes(), (std::vector<std::uint8_t>{0x8F, 0x10}));
  EXPECT_EQ(clock.MillisecondReadings(), 0U);
}

TEST(DelayMsTest, ZeroReturnsAtTheFirstReadingThatDiffersFromTheStart) {
  VirtualClock clock(0, 1000);
  RecordingBackend port;
  InstalledPort installed(port, clock);
  DelayMs(0);
  EXPECT_EQ(clock.MillisecondReadings(), 2U);
}

struct DelayCase {
  const char* name;
  std::uint64_t start_microseconds;
  std::uint32_t ms;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.name; }

class DelayMsDurationTest : public ::testing::TestWithParam<DelayCase> {};

// The wait lasts just over n ms wherever the 32-bit count stands.
TEST_P(DelayMsDurationTest, LastsMoreThanTheGivenMillisecondsAndNoMoreThanOneExtra) {
  VirtualClock clock(GetParam().start_microseconds, 10);
  RecordingBackend port;
  InstalledPort installed(port, clock);
  const std::uint64_t before = clock.Microseconds();
  DelayMs(GetParam().ms);
  const std::uint64_t waited = clock.Microseconds() - before;
  EXPECT_GT(waited, GetParam().ms * 1000ULL);
  EXPECT_LE(waited, (GetParam().ms + 2) * 1000ULL);
}

constexpr std::uint64_t kWrapMicroseconds = 0x1'0000'0000ULL * 1000;

INSTANTIATE_TEST_SUITE_P(
    Starts, DelayMsDurationTest,
    ::testing::Values(DelayCase{"FromZero", 0, 48}, DelayCase{"JustBeforeWrap", kWrapMicroseconds - 3'000, 48},
                      DelayCase{"JustBeforeWrapLong", kWrapMicroseconds - 500, 96},
                      DelayCase{"AfterWrap", kWrapMicroseconds + 7'000, 30}),
    [](const ::testing::TestParamInfo<DelayCase>& info) { return info.param.name; });

// A clock that steps back by 100 ms at its second reading, then by one more
// millisecond at each reading after that.
class SteppingBackClock final : public Clock {
 public:
  std::uint32_t Milliseconds() override {
    ++readings_;
    return static_cast<std::uint32_t>(readings_ == 1 ? 1000 : 900 - (readings_ - 2));
  }
  std::uint64_t Microseconds() override { return 0; }
  void WaitMicroseconds(std::uint32_t) override {}
  void Sleep(std::uint32_t) override {}
  int Readings() const { return readings_; }

 private:
  int readings_ = 0;
};

TEST(DelayMsTest, ClockSteppingBackCountsTheStepAsElapsed) {
  const struct {
    std::uint32_t ms;
    int readings;  // the start reading included
  } cases[] = {{99, 2}, {100, 3}, {101, 4}};
  for (const auto& c : cases) {
    SteppingBackClock clock;
    RecordingBackend port;
    InstalledPort installed(port, clock);
    DelayMs(c.ms);
    EXPECT_EQ(clock.Readings(), c.readings) << "DelayMs(" << c.ms << ")";
  }
}

// The waits sleep: on a clock that moves 10 us a reading, a spinning
// DelayMs(48) would read it some 4800 times.
TEST(DelayMsTest, SleepsAllButTheLastMillisecondAndLastsThroughAnInterruption) {
  VirtualClock clock;
  RecordingBackend port;
  InstalledPort installed(port, clock);
  DelayMs(48);
  EXPECT_GT(clock.Microseconds(), 48'000U);
  EXPECT_GE(clock.Sleeps(), 1U);
  EXPECT_LT(clock.MillisecondReadings(), 150U) << "one millisecond of spinning, not 48";

  RequestInterruption(SIGINT);
  const std::uint64_t start = clock.Microseconds();
  DelayMs(112);
  RequestInterruption(0);
  EXPECT_GT(clock.Microseconds() - start, 112'000U) << "the chip is busy whatever the user asked";
  EXPECT_LT(clock.MillisecondReadings(), 300U) << "and the wait still sleeps";
}

// A signal cuts a sleep short; the wait sleeps again for what is left.
class SignalCutSleepClock final : public Clock {
 public:
  std::uint32_t Milliseconds() override {
    now_ += 100;
    return static_cast<std::uint32_t>(now_ / 1000);
  }
  std::uint64_t Microseconds() override { return now_; }
  void WaitMicroseconds(std::uint32_t microseconds) override { now_ += microseconds; }
  void Sleep(std::uint32_t milliseconds) override {
    ++sleeps_;
    now_ += sleeps_ == 1 ? 3'000 : std::uint64_t{milliseconds} * 1000;
  }
  int Sleeps() const { return sleeps_; }

 private:
  std::uint64_t now_ = 0;
  int sleeps_ = 0;
};

TEST(DelayMsTest, ASleepCutShortBySignalIsSleptAgain) {
  SignalCutSleepClock clock;
  RecordingBackend port;
  InstalledPort installed(port, clock);
  DelayMs(56);
  EXPECT_GT(clock.Microseconds(), 56'000U);
  EXPECT_EQ(clock.Sleeps(), 2) << "3 ms, then the remaining 53";
}

TEST(PortAdapterDefaultsTest, WithoutAnInstalledPortNothingCrashesAndNoTargetAnswers) {
  InstallPortBackend(nullptr);
  VirtualClock clock;
  InstallClock(&clock);
  EnterProgramming();
  EXPECT_EQ(SpiTransfer(0xAC), 0x00);
  ReleaseTarget();
  InstallClock(nullptr);
}

}  // namespace
