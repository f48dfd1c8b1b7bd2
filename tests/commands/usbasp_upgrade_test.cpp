// Whole upgrades of the simulated chip through the USBasp cable, on a
// USBasp of our own behind libusb's calls that drives the chip bit by bit
// in the USB model's virtual time, the chip busy for its published
// maximums: each release of the firmware, a clone the cable does not know,
// and the firmware's own ways of writing a page, which lose it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "cables/cable.h"
#include "cables/usbasp/usbasp_cable.h"
#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "device/serial_instructions.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_libusb.h"
#include "tests/support/instruction_recorder.h"
#include "tests/support/locked_with_the_image.h"
#include "tests/support/outcome_printer.h"
#include "tests/support/published_maximums.h"
#include "tests/support/recording_panel.h"
#include "tests/support/signal_after_instruction.h"

namespace {

using enum CommandOutcome;

// Pages on both sides of 64 KiB, where the firmware's 16-bit addresses end.
constexpr std::uint32_t kPagesAt[] = {0x0000, 0x4000, 0xFF00, 0x10000, 0x1FF00};

struct Firmware {
  const char* name;
  FakeUsbasp::Record record;
  std::uint32_t sck_hz;
};

void PrintTo(const Firmware& c, std::ostream* os) { *os << c.name; }

FakeUsbasp::Record CommittingClone() {
  // A release no published firmware has, without the capabilities request.
  FakeUsbasp::Record clone = FakeUsbasp::OfRelease(0x0200);
  clone.capabilities = false;
  clone.commits_every_block = true;
  return clone;
}

FakeUsbasp::Record WithJumper(FakeUsbasp::Record record) {
  record.slow_jumper = true;
  return record;
}

class UsbaspUpgradeTest : public ::testing::TestWithParam<Firmware> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
    InstallClock(&clock);
    target.SetBusyTimes(kPublishedMaximums);
    usb.devices.front().firmware = GetParam().record;
    usb.devices.front().serial = "0042";
    usb.target = &recorder;
    usb.clock = &clock;
    options.entry = &UsbaspCable();
    options.sck_hz = GetParam().sck_hz;
    for (const std::uint32_t at : kPagesAt) {
      for (std::uint32_t i = 0; i < kPageSize; ++i) {
        FlashImage[at + i] = static_cast<std::uint8_t>(i * 7 + at / kPageSize);
      }
    }
  }
  void TearDown() override {
    InstallClock(nullptr);
    FreeImages();
  }

  bool Released() const { return (recorder.last_write() & kResetLine) != 0; }
  const FakeUsbasp::Record& firmware() const { return usb.devices.front().firmware; }

  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  InstructionRecorder recorder{target};
  FakeLibusb::Record usb;
  FakeLibusb libusb{usb};
  CableOptions options;
  RecordingPanel panel;
};

TEST_P(UsbaspUpgradeTest, UpgradesExactlyAndLocksWithoutTheFirmwareCommittingOrTheChipSpokenToWhileBusy) {
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_FALSE(firmware().connected) << "opened with the target running";
    const UpgradeReport report = UpgradeDevice(panel);
    EXPECT_EQ(report.outcome, Upgraded) << report.detail;
    EXPECT_EQ(report.pages_written, 5);
    EXPECT_FALSE(cable.opened->TakePortFailure());
    EXPECT_EQ(VerifyDevice(panel), ReadProtected);
  }
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_EQ(target.Counters().releases_while_busy, 0U);
  EXPECT_EQ(firmware().firmware_commits, 0) << "every page written by the host, and waited out";
  EXPECT_EQ(firmware().isp_while_disconnected, 0);
  EXPECT_LE(firmware().fastest_sck_hz, GetParam().sck_hz);
  ExpectLockedWithTheImage(target);
  EXPECT_TRUE(Released());
  EXPECT_FALSE(firmware().connected);
  EXPECT_EQ(usb.claimed, 0);
  EXPECT_EQ(usb.handles, 0);
  EXPECT_EQ(usb.contexts, 0);
}

TEST_P(UsbaspUpgradeTest, ReadsBackWhatTheChipHoldsOnBothSidesOf64KiB) {
  for (const std::uint32_t at : kPagesAt) {
    std::copy_n(FlashImage + at, kPageSize, target.Flash().begin() + at);
  }
  target.Eeprom()[4095] = 0x12;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(VerifyDevice(panel), EepromMismatch) << "the flash matches; the last EEPROM byte does not";
  target.Flash()[0x10000 + 77] ^= 0x01;
  EXPECT_EQ(VerifyDevice(panel), FlashMismatch);
  EXPECT_EQ(target.Counters().instructions.ignored, 0U);
}

// Unplugged in the middle of the pages: the upgrade ends unconfirmed and
// unlocked, the cause kept for its report, the target running.
TEST_P(UsbaspUpgradeTest, AUsbaspUnpluggedMidwayEndsTheUpgradeUnlockedWithItsFailureKept) {
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  usb.devices.front().firmware.failing_transfer = firmware().transfers + 200;
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_NE(report.outcome, Upgraded);
  EXPECT_LT(report.pages_confirmed, 5);
  EXPECT_EQ(target.LockBits(), 0xFF);
  EXPECT_TRUE(Released());
  const std::optional<Error> failure = cable.opened->TakePortFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, Error::Kind::Cable);
  EXPECT_EQ(Sentence(*failure).rfind("The cable failed: sending to the USBasp 1:5 (serial 0042)", 0), 0U)
      << Sentence(*failure);
  EXPECT_NE(Sentence(*failure).find("LIBUSB_ERROR_NO_DEVICE"), std::string::npos) << Sentence(*failure);
}

// SIGTERM in the wait after a page write: the command ends interrupted, the
// page's wait kept, and the target runs.
TEST_P(UsbaspUpgradeTest, SigtermLeavesTheTargetReleased) {
  SignalAfterInstruction signal(recorder, clock, {.first_byte = 0x4C, .occurrence = 2,
                                                  .after_microseconds = 5000, .signal_number = SIGTERM});
  usb.target = &signal;
  InstallClock(&signal);
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(UpgradeDevice(panel).outcome, Interrupted);
  }
  EXPECT_TRUE(signal.SentAt().has_value());
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_TRUE(Released());
  EXPECT_FALSE(firmware().connected);
  InstallClock(&clock);
}

TEST_P(UsbaspUpgradeTest, AnAbsentTargetCannotBeFound) {
  target.Unplug(false);
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(UpgradeDevice(panel).outcome, TargetNotFound);
  EXPECT_EQ(BlankCheck(panel), TargetNotFound);
  EXPECT_EQ(firmware().isp_while_disconnected, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Releases, UsbaspUpgradeTest,
    ::testing::Values(Firmware{"Release2011", FakeUsbasp::OfRelease(0x0104), 250000},
                      Firmware{"Release2011At1500kHz", FakeUsbasp::OfRelease(0x0104), 1500000},
                      Firmware{"Release2011WithItsSlowJumper", WithJumper(FakeUsbasp::OfRelease(0x0104)), 250000},
                      Firmware{"Release2009", FakeUsbasp::OfRelease(0x0103), 100000},
                      Firmware{"Release2007WithoutClockSetting", FakeUsbasp::OfRelease(0x0102), 375000},
                      Firmware{"Release2006With16BitAddresses", FakeUsbasp::OfRelease(0x0101), 375000},
                      Firmware{"CloneThatCommitsEveryBlock", CommittingClone(), 250000}),
    [](const auto& info) { return std::string(info.param.name); });

// What a client that trusted the firmware would do: a page a block write,
// the firmware's commit after it, and the next page at once. The firmware
// reports success; the chip was spoken to while busy and lost the page.
struct TrustedCommit {
  const char* name;
  std::uint8_t last_byte;  // 0xFF: the firmware's fixed wait; else its poll
};

void PrintTo(const TrustedCommit& c, std::ostream* os) { *os << c.name; }

class TrustedCommitTest : public ::testing::TestWithParam<TrustedCommit> {};

TEST_P(TrustedCommitTest, LosesThePageOnAnAtmega103) {
  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  target.SetBusyTimes(kPublishedMaximums);
  FakeUsbasp::Record record = FakeUsbasp::OfRelease(0x0104);
  FakeUsbasp usbasp(record, &target, &clock);
  std::array<std::uint8_t, 4> answer{};
  std::array<std::uint8_t, 256> page{};
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = static_cast<std::uint8_t>(i);
  }
  page.back() = GetParam().last_byte;
  const auto request = [&](UsbaspRequest r, std::uint16_t value, std::uint16_t index, unsigned char* data,
                           std::uint16_t length) {
    return usbasp.Control(static_cast<std::uint8_t>(r), value, index, data, length);
  };
  request(UsbaspRequest::kSetIspSck, 9, 0, answer.data(), 4);
  request(UsbaspRequest::kConnect, 0, 0, answer.data(), 4);
  clock.Advance(30'000);
  ASSERT_EQ(request(UsbaspRequest::kEnableProg, 0, 0, answer.data(), 1), 1);
  ASSERT_EQ(answer[0], kEnableSucceeded);
  const auto first_and_last = static_cast<std::uint16_t>(((kBlockFirst | kBlockLast) | 0x10) << 8);
  for (const std::uint16_t at : {0x0000, 0x0100}) {
    EXPECT_EQ(request(UsbaspRequest::kWriteFlash, at, first_and_last, page.data(), 256), 256) << "reported done";
  }
  request(UsbaspRequest::kDisconnect, 0, 0, answer.data(), 4);
  clock.Advance(100'000);
  EXPECT_EQ(record.firmware_commits, 2);
  EXPECT_GT(target.Counters().timing_violations, 0U);
  EXPECT_FALSE(std::equal(page.begin(), page.end(), target.Flash().begin())) << "the first page is lost";
}

INSTANTIATE_TEST_SUITE_P(Firmware, TrustedCommitTest,
                         ::testing::Values(TrustedCommit{"ItsFixedWait", 0xFF}, TrustedCommit{"ItsPoll", 0x00}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
