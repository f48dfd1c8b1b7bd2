// Whole upgrades of the simulated chip through the FTDI cable, on a chip of
// our own that drives it with the levels it is given, in the USB model's
// virtual time: bit-bang and MPSSE, the chips' own pins and others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include "cables/cable.h"
#include "cables/ftdi/ftdi_cable.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_ftdi_chip.h"
#include "tests/support/instruction_recorder.h"
#include "tests/support/locked_with_the_image.h"
#include "tests/support/outcome_printer.h"
#include "tests/support/recording_panel.h"
#include "tests/support/signal_after_instruction.h"

namespace {

using enum CommandOutcome;

struct Wiring {
  const char* name;
  FtdiChipType type;
  FtdiMode mode;
  std::optional<FtdiPins> pins;
  FtdiPins wiring;  // where the board's wires really go
};

void PrintTo(const Wiring& c, std::ostream* os) { *os << c.name; }

const FtdiPins kBitbangPins{.reset = 4, .clock = 0, .mosi = 2, .miso = 1};
const FtdiPins kMpssePins{.reset = 3, .clock = 0, .mosi = 1, .miso = 2};

class FtdiUpgradeTest : public ::testing::TestWithParam<Wiring> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
    InstallClock(&clock);
    bus.listing.devices = {{GetParam().type, 0x0403, 0x6001, 0, "cable", "FT0001"}};
    bus.chip.wiring = GetParam().wiring;
    bus.target = &recorder;
    bus.clock = &clock;
    InstallFtdiBusOpener(FakeFtdiBusOpener(bus));
    options.entry = &FtdiCable();
    FtdiSettings(options).mode = GetParam().mode;
    FtdiSettings(options).pins = GetParam().pins;
    for (std::uint32_t i = 0; i < 3 * kPageSize; ++i) {
      FlashImage[0x4000 + i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
  }
  void TearDown() override {
    InstallFtdiBusOpener({});
    InstallClock(nullptr);
    FreeImages();
  }

  bool Released() const { return (recorder.last_write() & kResetLine) != 0; }

  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  InstructionRecorder recorder{target};
  FakeFtdiBus::Record bus;
  CableOptions options;
  RecordingPanel panel;
};

TEST_P(FtdiUpgradeTest, UpgradesExactlyAndLocksWithoutATimingViolation) {
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_TRUE(Released()) << "opened with the target running";
    const UpgradeReport report = UpgradeDevice(panel);
    EXPECT_EQ(report.outcome, Upgraded) << report.detail;
    EXPECT_EQ(report.pages_written, 3);
    EXPECT_FALSE(cable.opened->TakePortFailure());
  }
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_EQ(bus.chip.stalls, 0) << "never more samples waiting than the chip holds";
  EXPECT_EQ(bus.chip.second_reads, 0) << "one read in flight at a time";
  const bool bitbang = GetParam().type == FtdiChipType::kFt232R || GetParam().mode == FtdiMode::kBitbang;
  if (bitbang) {
    EXPECT_GE(bus.chip.most_in_flight, 2) << "a read in flight while the chip plays the write";
  }
  const bool mpsse = GetParam().type != FtdiChipType::kFt232R && GetParam().mode != FtdiMode::kBitbang;
  EXPECT_EQ(bus.chip.unknown_opcodes, mpsse ? std::vector<std::uint8_t>{0xAA} : std::vector<std::uint8_t>{})
      << "only the one that shows the MPSSE answers";
  EXPECT_LE(bus.chip.fastest_sck_hz, 250000.0);
  ExpectLockedWithTheImage(target);
  EXPECT_TRUE(Released());
  EXPECT_EQ(bus.chip.mode, FtdiBitMode::kReset) << "the chip is left in its reset bit mode";
  EXPECT_TRUE(bus.chip.closed);
}

// The chip takes from its lines what the parallel port gives it: each
// change of /RES, and MOSI at each rising edge of SCK, in the same order.
// Bit-bang takes two samples a bit where the port takes three writes, and
// the MPSSE clocks its own bits, so the levels between may differ.
TEST_P(FtdiUpgradeTest, GivesTheChipWhatTheParallelPortGivesItInItsOrder) {
  class Latched final : public PortBackend {
   public:
    explicit Latched(PortBackend& target) : target_(target) {}
    void Write(std::uint16_t address, std::uint8_t value) override {
      const bool reset = (value & kResetLine) != 0;
      const bool clock = (value & kClockLine) != 0;
      if (seen.empty() || reset != reset_) {
        seen.push_back(reset ? 'R' : 'r');
      }
      if (clock && !clock_) {
        seen.push_back((value & kMosiLine) != 0 ? '1' : '0');
      }
      reset_ = reset;
      clock_ = clock;
      target_.Write(address, value);
    }
    std::uint8_t Read(std::uint16_t address) override { return target_.Read(address); }
    std::string seen;

   private:
    PortBackend& target_;
    bool reset_ = false;
    bool clock_ = false;
  };
  const auto check = [] {
    EnterProgramming();
    const bool enabled = ProgrammingEnable();
    std::array<std::uint8_t, 4> signature{};
    ReadSignature(signature.data());
    ReleaseTarget();
    return enabled && signature[0] == 0x1E;
  };
  Latched through_ftdi(recorder);
  bus.target = &through_ftdi;
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    through_ftdi.seen.clear();
    EXPECT_TRUE(check());
  }
  VirtualClock port_clock;
  SimulatedTarget port_target{port_clock, 0};
  Latched through_port(port_target);
  {
    InstalledPort installed(through_port, port_clock);
    EXPECT_TRUE(check());
  }
  EXPECT_EQ(through_ftdi.seen, through_port.seen);
  EXPECT_EQ(recorder.last_write() & kClockLine, 0) << "SCK low at the end";
}

// Unplugged in the middle of the pages: nothing more reaches the chip, the
// upgrade ends unconfirmed and unlocked, and the cause is kept for its
// report.
TEST_P(FtdiUpgradeTest, ACableUnpluggedMidwayEndsTheUpgradeUnlockedWithItsFailureKept) {
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  // Into the pages: both modes send a page in few transfers.
  bus.chip.failing_transfer = bus.chip.transfers + 20;
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_NE(report.outcome, Upgraded);
  EXPECT_LT(report.pages_confirmed, 3);
  EXPECT_EQ(target.LockBits(), 0xFF);
  const std::optional<Error> failure = cable.opened->TakePortFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, Error::Kind::Cable);
  EXPECT_TRUE(Sentence(*failure).starts_with("The cable failed: writing to the FTDI device FT2") ||
              Sentence(*failure).starts_with("The cable failed: reading from the FTDI device FT2"))
      << Sentence(*failure);
  EXPECT_EQ(bus.chip.second_reads, 0);
}

// SIGTERM in the wait after a page write: the command ends interrupted, the
// page's wait kept, and the target runs.
TEST_P(FtdiUpgradeTest, SigtermLeavesTheTargetReleasedAndTheChipInItsResetMode) {
  SignalAfterInstruction signal(recorder, clock, {.first_byte = 0x4C, .occurrence = 2,
                                                  .after_microseconds = 5000, .signal_number = SIGTERM});
  bus.target = &signal;
  InstallClock(&signal);
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(UpgradeDevice(panel).outcome, Interrupted);
  }
  EXPECT_TRUE(signal.SentAt().has_value());
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_TRUE(Released());
  EXPECT_EQ(bus.chip.mode, FtdiBitMode::kReset);
  InstallClock(&clock);
}

// A read that ends part-way through a batch still ends its instruction
// whole: the chip keeps counting frames where the next batch begins, and
// answers the check that follows.
TEST_P(FtdiUpgradeTest, AReadEndedPartWayKeepsTheChipInStep) {
  target.Flash()[0x4321] = 0x00;
  target.Eeprom()[300] = 0x00;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(BlankCheck(panel), NotBlank);
  EXPECT_EQ(panel.outcomes, std::vector{NotBlank});
  std::fill(FlashImage, FlashImage + FlashSize, std::uint8_t{0xFF});
  FlashImage[0x4321] = 0x00;
  EXPECT_EQ(VerifyDevice(panel), EepromMismatch);
  EXPECT_EQ(target.Counters().instructions.ignored, 0U) << "no frame out of step";
}

// A chip that stops playing mid-page (its clock gone): each transfer gives
// up after its 5 s, the upgrade ends as the cable's failure, unlocked, and
// nothing is left in flight.
TEST_P(FtdiUpgradeTest, AChipThatStopsAnsweringEndsAsACableFailureNotAHang) {
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  bus.chip.freeze_at_transfer = bus.chip.transfers + 20;
  const std::uint64_t start = clock.Microseconds();
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_NE(report.outcome, Upgraded);
  EXPECT_EQ(target.LockBits(), 0xFF);
  const std::optional<Error> failure = cable.opened->TakePortFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->error_number, ETIMEDOUT) << Sentence(*failure);
  EXPECT_LT(clock.Microseconds() - start, 120'000'000U) << "given up, a transfer at a time";
  EXPECT_EQ(bus.chip.second_reads, 0);
  if (GetParam().type == FtdiChipType::kFt232R || GetParam().mode == FtdiMode::kBitbang) {
    EXPECT_GE(bus.chip.cancelled, 1) << "the write in flight cancelled before the lines are set again";
  }
}

TEST_P(FtdiUpgradeTest, AnAbsentTargetCannotBeFound) {
  target.Unplug(false);
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(UpgradeDevice(panel).outcome, TargetNotFound);
  EXPECT_EQ(BlankCheck(panel), TargetNotFound);
}

INSTANTIATE_TEST_SUITE_P(
    Cables, FtdiUpgradeTest,
    ::testing::Values(
        Wiring{"Ft232rBitbang", FtdiChipType::kFt232R, FtdiMode::kByChip, std::nullopt, kBitbangPins},
        Wiring{"Ft232rOtherPins", FtdiChipType::kFt232R, FtdiMode::kByChip,
               FtdiPins{.reset = 7, .clock = 3, .mosi = 5, .miso = 6},
               FtdiPins{.reset = 7, .clock = 3, .mosi = 5, .miso = 6}},
        Wiring{"Ft232hMpsse", FtdiChipType::kFt232H, FtdiMode::kByChip, std::nullopt, kMpssePins},
        Wiring{"Ft2232hMpsseResOnAdbus6", FtdiChipType::kFt2232H, FtdiMode::kByChip,
               FtdiPins{.reset = 6, .clock = 0, .mosi = 1, .miso = 2},
               FtdiPins{.reset = 6, .clock = 0, .mosi = 1, .miso = 2}},
        Wiring{"Ft232hBitbang", FtdiChipType::kFt232H, FtdiMode::kBitbang, std::nullopt, kBitbangPins}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
