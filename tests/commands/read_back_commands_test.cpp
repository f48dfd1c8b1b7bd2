#include "commands/read_back_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "cables/paced_backend.h"
#include "commands/read_back.h"
#include "device/installation.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "simulated_target_fixture.h"
#include "tests/support/interrupting_clock.h"
#include "tests/support/stopping_panel.h"

namespace {

class ReadBackTest : public SimulatedTargetTest {
 protected:
  int FlashReads() const { return recorder.Count(0x20) + recorder.Count(0x28); }
  bool NoLampTouched() const {
    return std::none_of(panel.events.begin(), panel.events.end(),
                        [](const std::string& e) { return e.rfind("lamp", 0) == 0; });
  }
  static std::vector<int> Steps(int from, int to, int step) {
    std::vector<int> values;
    for (int v = from; v <= to; v += step) {
      values.push_back(v);
    }
    return values;
  }
};

TEST_F(ReadBackTest, BlankChipPassesTheBlankCheckReadingEveryWord) {
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::DeviceBlank);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::DeviceBlank});
  EXPECT_EQ(FlashReads(), 131072);
  EXPECT_EQ(panel.max_value, 65536);
  EXPECT_EQ(panel.progress, 65500);
  EXPECT_EQ(panel.progress_sets, Steps(0, 65500, 100));
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_TRUE(NoLampTouched());
}

TEST_F(ReadBackTest, BlankCheckFindsTheLastWordSet) {
  target.Flash()[0x1FFFF] = 0x7F;
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::NotBlank);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::NotBlank});
  EXPECT_EQ(FlashReads(), 131072);
}

TEST_F(ReadBackTest, InterruptedReadBackIsNoPassWhateverItReadSoFar) {
  for (const auto check : {BlankCheck, VerifyDevice}) {
    recorder.Clear();
    StoppingPanel stopping(5);
    EXPECT_EQ(check(stopping), CommandOutcome::Interrupted);
    EXPECT_EQ(stopping.shown, CommandOutcome::Interrupted);
    EXPECT_EQ(FlashReads(), 2 * 401) << "the fifth step is word 400; no word after it";
    EXPECT_EQ(recorder.last_write(), 0x10);
  }
}

// Ctrl+C a fifth of a second in, on a cable paced at 1 us an access: the
// connection is made, the flash read has begun, and the read must end
// within the page it was in, as an interruption and not as a read flash.
TEST_F(ReadBackTest, ReadInterruptedPartWayIsNoReadFlash) {
  constexpr std::uint64_t kPageOfReadsMicroseconds = kWordsPerPage * 2 * 4 * 32;
  InterruptingClock interrupting(clock, 200'000, SIGINT);
  PacedBackend paced(recorder, interrupting, 1);
  InstalledPort on_paced(paced, interrupting);
  EXPECT_EQ(ReadDevice(panel), CommandOutcome::Interrupted);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::Interrupted});
  ASSERT_TRUE(interrupting.Interrupted());
  EXPECT_GT(FlashReads(), 0) << "the interruption came during the read";
  EXPECT_LT(clock.Microseconds() - interrupting.InterruptedAt(), kPageOfReadsMicroseconds);
  EXPECT_EQ(recorder.last_write(), 0x10);
}

TEST_F(ReadBackTest, ReadProtectedChipIsSaidToBeLockedInsteadOfCompared) {
  target.SetLockBits(0xF9);
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::ReadProtected);
  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::ReadProtected);
  EXPECT_EQ(ReadDevice(panel), CommandOutcome::ReadProtected);
  EXPECT_EQ(panel.outcomes, std::vector(3, CommandOutcome::ReadProtected));
  EXPECT_EQ(FlashReads(), 0);
}

TEST_F(ReadBackTest, WriteProtectionAloneStillLetsTheChipBeRead) {
  target.SetLockBits(0xFD);
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::DeviceBlank);
}

// Frames heard: enable, enable, three signature reads, the lock bits; then
// the reads.
constexpr std::uint64_t kBeforeTheReads = 6;

struct LostCase {
  const char* name;
  std::uint64_t unplug_after;
  bool miso;
};

void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

class LostTargetTest : public ReadBackTest, public ::testing::WithParamInterface<LostCase> {};

// A dropped cable reads 0xFF (or 0x00) everywhere: erased flash, a blank
// image's match, programmed lock bits. The signature read at the end tells.
TEST_P(LostTargetTest, ReadBackOfATargetLostAfterIdentificationIsNoPass) {
  for (const auto check : {BlankCheck, VerifyDevice, ReadDevice}) {
    SimulatedTarget fresh(clock);
    fresh.UnplugAfterInstructions(GetParam().unplug_after, GetParam().miso);
    InstalledPort on_fresh(fresh, clock);
    EXPECT_EQ(check(panel), CommandOutcome::TargetLost);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drops, LostTargetTest,
    ::testing::Values(LostCase{"BeforeTheLockBitsHigh", kBeforeTheReads - 1, true},
                      LostCase{"BeforeTheLockBitsLow", kBeforeTheReads - 1, false},
                      LostCase{"InTheReadsHigh", kBeforeTheReads + 300, true},
                      LostCase{"InTheReadsLow", kBeforeTheReads + 300, false}),
    [](const ::testing::TestParamInfo<LostCase>& info) { return info.param.name; });

TEST_F(ReadBackTest, FlashCompareStopsAfterTheWordWithADifferenceButReadsBothItsBytes) {
  target.Flash()[2 * 150] = 0x00;  // low byte of word 150
  EnterProgramming();
  ASSERT_TRUE(ProgrammingEnable());
  EXPECT_FALSE(RPMC(panel, FlashImage, FlashSize));
  EXPECT_EQ(recorder.Count(0x20), 151);
  EXPECT_EQ(recorder.Count(0x28), 151);
  EXPECT_EQ(recorder.frames().back()[0], 0x28);
  EXPECT_EQ(panel.progress, 0);
  EXPECT_EQ(panel.progress_sets, (std::vector<int>{0, 100, 0}));
}

TEST_F(ReadBackTest, PassingVerifyShowsBothPassesOnTheGauge) {
  std::fill(FlashImage, FlashImage + 512, 0x12);
  std::fill(target.Flash().begin(), target.Flash().begin() + 512, 0x12);

  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::Verified);

  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::Verified});
  std::vector<int> expected = Steps(0, 65500, 100);
  expected.push_back(0);
  const std::vector<int> eeprom = Steps(0, 4090, 10);
  expected.insert(expected.end(), eeprom.begin(), eeprom.end());
  EXPECT_EQ(panel.progress_sets, expected);
  EXPECT_EQ(panel.max_value, 4096);
  EXPECT_EQ(panel.progress, 4090);
  EXPECT_TRUE(NoLampTouched());
  EXPECT_EQ(Violations(), 0U);
}

TEST_F(ReadBackTest, VerifyWithAFlashDifferenceNeverReadsTheEeprom) {
  FlashImage[0x10001] = 0x00;
  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::FlashMismatch);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::FlashMismatch});
  EXPECT_EQ(panel.differences, (std::vector{ReadBackDifference{0x10001, 0x00, 0xFF}}));
  EXPECT_EQ(recorder.Count(0xA0), 0);
}

// The word is read whole, but the difference named is the first byte that
// differs in it.
TEST_F(ReadBackTest, VerifyNamesTheFirstDifferingByteOfTheWord) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> changed;
    ReadBackDifference first;
  } cases[] = {
      {"low byte", {0x2468}, {0x2468, 0x00, 0xFF}},
      {"high byte", {0x2469}, {0x2469, 0x00, 0xFF}},
      {"both bytes", {0x2468, 0x2469}, {0x2468, 0x00, 0xFF}},
      {"the last byte", {0x1FFFF}, {0x1FFFF, 0x00, 0xFF}},
  };
  for (const auto& c : cases) {
    std::fill(FlashImage, FlashImage + FlashSize, 0xFF);
    for (const std::uint32_t address : c.changed) {
      FlashImage[address] = 0x00;
    }
    RecordingPanel recording;
    EXPECT_EQ(VerifyDevice(recording), CommandOutcome::FlashMismatch) << c.name;
    EXPECT_EQ(recording.differences, std::vector{c.first}) << c.name;
  }
}

TEST_F(ReadBackTest, VerifyFindsAnEepromByteThatIsNotErased) {
  target.Eeprom()[4095] = 0xFE;
  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::EepromMismatch);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::EepromMismatch});
  EXPECT_EQ(panel.differences, (std::vector{ReadBackDifference{4095, 0xFF, 0xFE}}));
  EXPECT_EQ(recorder.Count(0xA0), 4096);
}

// A chip that stopped answering differs everywhere: that it was lost is the
// outcome, not where a comparison found it different.
TEST_F(ReadBackTest, ALostTargetNamesNoDifference) {
  target.UnplugAfterInstructions(kBeforeTheReads + 300, false);
  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::TargetLost);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::TargetLost});
  EXPECT_TRUE(panel.differences.empty());
}

struct CheckCase {
  const char* name;
  std::array<std::uint8_t, 3> signature;
  bool unplugged;
  CommandOutcome outcome;
  int signature_reads;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckDeviceTest : public ReadBackTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckDeviceTest, NamesTheTargetFromItsSignature) {
  const CheckCase& c = GetParam();
  target.SetSignature(c.signature);
  if (c.unplugged) {
    target.Unplug(false);
  }
  EXPECT_EQ(CheckDevice(panel), c.outcome);
  EXPECT_EQ(panel.outcomes, std::vector{c.outcome});
  EXPECT_EQ(recorder.Count(0x30), c.signature_reads);
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_TRUE(NoLampTouched());
  EXPECT_TRUE(panel.progress_sets.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CheckDeviceTest,
    ::testing::Values(
        CheckCase{"Atmega103", {0x1E, 0x97, 0x01}, false, CommandOutcome::FoundMega103, 3},
        CheckCase{"AnyAtmelPart", {0x1E, 0x42, 0x99}, false, CommandOutcome::FoundMega103, 3},
        CheckCase{"Atmega603ReadsAsAtmelFirst", {0x1E, 0x96, 0x01}, false, CommandOutcome::FoundMega103, 3},
        CheckCase{"Unknown", {0x00, 0x96, 0x01}, false, CommandOutcome::UnknownDevice, 6},
        CheckCase{"NoTarget", {0x1E, 0x97, 0x01}, true, CommandOutcome::DeviceNotFound, 0}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// A target whose first signature reading is not Atmel's and whose second is
// the ATmega603's: the one way to the Mega603 text.
class SignatureChangingCable final : public PortBackend {
 public:
  SignatureChangingCable(InstructionRecorder& recorder, SimulatedTarget& target)
      : recorder_(recorder), target_(target) {}
  void Write(std::uint16_t address, std::uint8_t value) override {
    recorder_.Write(address, value);
    if (recorder_.Count(0x30) == 3) {
      target_.SetSignature(SimulatedTarget::kAtmega603Signature);
    }
  }
  std::uint8_t Read(std::uint16_t address) override { return recorder_.Read(address); }

 private:
  InstructionRecorder& recorder_;
  SimulatedTarget& target_;
};

TEST_F(ReadBackTest, CheckDeviceNamesTheAtmega603OnTheSecondReading) {
  target.SetSignature({0x00, 0x00, 0x00});
  SignatureChangingCable cable(recorder, target);
  InstalledPort through_cable(cable, clock);
  EXPECT_EQ(CheckDevice(panel), CommandOutcome::FoundMega603);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::FoundMega603});
}

TEST_F(ReadBackTest, BlankCheckAndVerifyWithoutTargetCannotFindIt) {
  target.Unplug(true);
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::TargetNotFound);
  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::TargetNotFound);
  EXPECT_EQ(panel.outcomes.size(), 2U);
  EXPECT_EQ(recorder.Count(0x30), 0);
}

TEST_F(ReadBackTest, WrongSignatureIsAWrongDevice) {
  target.SetSignature({0x55, 0x97, 0x01});
  EXPECT_EQ(BlankCheck(panel), CommandOutcome::WrongDevice);
  EXPECT_EQ(VerifyDevice(panel), CommandOutcome::WrongDevice);
  EXPECT_EQ(panel.outcomes.size(), 2U);
  EXPECT_EQ(FlashReads(), 0);
}

// A cable dropped after the first enable, before the reconnect's enable or
// between it and the signature (which then reads FF FF FF or 00 00 00):
// nothing was read that could be a wrong device, and nothing was changed.
TEST_F(ReadBackTest, CableDroppedBeforeTheSignatureWasReadCannotFindTheDevice) {
  for (const std::uint64_t after : {1, 2}) {
    for (const bool miso : {false, true}) {
      for (const auto check : {BlankCheck, VerifyDevice, ReadDevice}) {
        SimulatedTarget fresh(clock);
        fresh.UnplugAfterInstructions(after, miso);
        InstalledPort on_fresh(fresh, clock);
        EXPECT_EQ(check(panel), CommandOutcome::TargetNotFound)
            << "dropped after " << after << ", MISO " << miso;
      }
    }
  }
}

TEST_F(ReadBackTest, ReadFillsTheImageWithTheChipsFlashAndShowsNothing) {
  for (std::uint32_t address = 0; address < FlashSize; address += 3) {
    target.Flash()[address] = static_cast<std::uint8_t>(address >> 4);
  }
  EXPECT_EQ(ReadDevice(panel), CommandOutcome::FlashRead);
  EXPECT_TRUE(std::equal(FlashImage, FlashImage + FlashSize, target.Flash().begin()));
  EXPECT_TRUE(panel.outcomes.empty()) << "the caller keeps what was read, and says so";
  EXPECT_EQ(panel.phases, std::vector{Panel::Phase::Reading});
  EXPECT_EQ(panel.max_value, 65536);
  EXPECT_EQ(panel.progress, 65500);
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_TRUE(NoLampTouched());
}

TEST_F(ReadBackTest, TheChecksNameTheirPhase) {
  BlankCheck(panel);
  EXPECT_EQ(panel.phases, std::vector{Panel::Phase::Reading});
  panel.phases.clear();
  VerifyDevice(panel);
  EXPECT_EQ(panel.phases, std::vector{Panel::Phase::Verifying});
  panel.phases.clear();
  CheckDevice(panel);
  EXPECT_TRUE(panel.phases.empty());
}

}  // namespace
