#include "commands/upgrade_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <numeric>
#include <span>
#include <vector>

#include "platform/interruption.h"
#include "simulated_target_fixture.h"
#include "tests/support/signal_after_instruction.h"

namespace {

using Frame = InstructionRecorder::Frame;
using enum CommandOutcome;

class UpgradeTest : public SimulatedTargetTest {
 protected:
  std::vector<Frame> PageWrites() const {
    std::vector<Frame> writes;
    for (const Frame& frame : recorder.frames()) {
      if (frame[0] == 0x4C) {
        writes.push_back(frame);
      }
    }
    return writes;
  }
  bool FlashMatchesImage() {
    return std::equal(FlashImage, FlashImage + FlashSize, target.Flash().begin());
  }
  static std::vector<int> EveryPair() {
    std::vector<int> pairs(256);
    std::iota(pairs.begin(), pairs.end(), 0);
    return pairs;
  }
};

TEST_F(UpgradeTest, BlankImageIsRefusedBeforeThePortOrTheLamp) {
  const UpgradeReport report = UpgradeDevice(panel);

  EXPECT_EQ(report.outcome, NothingToProgram);
  EXPECT_EQ(panel.outcomes, std::vector{NothingToProgram});
  EXPECT_EQ(panel.events, std::vector<std::string>{"message: No data to program!"});
  EXPECT_EQ(target.Counters().port_writes, 0U);
  EXPECT_FALSE(Locked());
}

TEST_F(UpgradeTest, OnePageIsErasedWrittenConfirmedReadBackAndLocked) {
  FlashImage[0x100] = 0x12;
  const UpgradeReport report = UpgradeDevice(panel);

  EXPECT_EQ(report.outcome, Upgraded);
  EXPECT_EQ(report.pages_written, 1);
  EXPECT_TRUE(panel.outcomes.empty()) << "success shows nothing";
  EXPECT_EQ(target.Counters().instructions.chip_erases, 1U);
  EXPECT_EQ(recorder.Count(0x58), 2) << "lock bits read after the erase and after locking";
  // Erase check: the first word of each of 512 pages; then the page's one
  // confirming read; then the read-back of the whole flash.
  EXPECT_EQ(recorder.Count(0x20) + recorder.Count(0x28), 1024 + 1 + 131072);
  EXPECT_EQ(recorder.Count(0x30), 3 + 3) << "the signature once more after the lock";
  EXPECT_TRUE(Locked());
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_EQ(Violations(), 0U);
  target.SetLockBits(0xFF);
  EXPECT_TRUE(FlashMatchesImage());
}

TEST_F(UpgradeTest, LampAndGaugeFollowTheWorkWithTheReadBackAsASecondRun) {
  FlashImage[0] = 0x00;
  UpgradeDevice(panel);
  ASSERT_GE(panel.events.size(), 5U);
  EXPECT_EQ(panel.events[0], "lamp busy");
  EXPECT_EQ(panel.events[1], "events");
  EXPECT_EQ(panel.events[2], "max 256");
  EXPECT_EQ(panel.events[panel.events.size() - 2], "lamp idle");
  EXPECT_EQ(panel.events.back(), "events");
  std::vector<int> two_runs = EveryPair();
  two_runs.insert(two_runs.end(), two_runs.begin(), two_runs.end());
  EXPECT_EQ(panel.progress_sets, two_runs);
  EXPECT_EQ(panel.max_value, 256);
  EXPECT_EQ(panel.progress, 255);
}

// The gauge counts the page pairs, blank ones too; the pages the writing
// works on are the file's, counted as each is confirmed.
TEST_F(UpgradeTest, TheWritingCountsTheFilesPagesAsTheyAreConfirmed) {
  FlashImage[0x100] = 0x01;
  FlashImage[0x10000] = 0x02;
  FlashImage[0x1FFFF] = 0x03;
  UpgradeDevice(panel);
  EXPECT_EQ(panel.pages_counted, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(panel.progress_sets.size(), 2U * 256U) << "the window's gauge keeps its pairs";
}

// Nothing else would see old data in a page the file leaves blank, so the
// erase check reads every byte, as a second run on the gauge before the
// writing.
TEST_F(UpgradeTest, WithoutTheReadBackPassTheEraseCheckReadsEveryByteOnTheGauge) {
  FlashImage[0] = 0x00;
  const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = false});
  EXPECT_EQ(report.outcome, Upgraded);
  std::vector<int> two_runs = EveryPair();
  two_runs.insert(two_runs.end(), two_runs.begin(), two_runs.end());
  EXPECT_EQ(panel.progress_sets, two_runs);
  EXPECT_EQ(recorder.Count(0x20) + recorder.Count(0x28), 131072 + 1);
}

TEST_F(UpgradeTest, EachPhaseIsNamedAsItBegins) {
  using enum Panel::Phase;
  FlashImage[0] = 0x00;
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_EQ(report.pages_confirmed, 1);
  EXPECT_EQ(panel.phases, (std::vector{Erasing, Writing, Verifying, Locking}));
  panel.phases.clear();
  UpgradeDevice(panel, {.verify_written_pages = false});
  EXPECT_EQ(panel.phases, (std::vector{Erasing, Writing, Locking}));
}

TEST_F(UpgradeTest, PageWithOnlyItsLastByteSetIsWrittenWholeAndConfirmedThere) {
  FlashImage[3 * 256 + 255] = 0x00;
  const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = false});
  EXPECT_EQ(report.pages_written, 1);
  EXPECT_EQ(recorder.Count(0x40) + recorder.Count(0x48), 256);
  const auto confirm = std::find(recorder.frames().begin(), recorder.frames().end(),
                                 Frame{0x28, 0x01, 0xFF, 0xFF});
  EXPECT_NE(confirm, recorder.frames().end()) << "the high byte of word 0x1FF, the page's last";
  EXPECT_TRUE(FlashMatchesImage());
  EXPECT_EQ(Violations(), 0U);
}

TEST_F(UpgradeTest, OnlyTheNonBlankPageIsLoadedAndWrittenAtItsAddress) {
  const struct {
    int page;
    Frame write;
  } cases[] = {{0, {0x4C, 0x00, 0x00, 0xFF}}, {1, {0x4C, 0x00, 0x80, 0xFF}},
               {511, {0x4C, 0xFF, 0x80, 0xFF}}, {256, {0x4C, 0x80, 0x00, 0xFF}}};
  for (const auto& c : cases) {
    ClearFlashImage();
    recorder.Clear();
    target.SetLockBits(0xFF);
    FlashImage[c.page * 256 + 17] = 0x3C;
    EXPECT_EQ(UpgradeDevice(panel).outcome, Upgraded) << "page " << c.page;
    EXPECT_EQ(PageWrites(), std::vector<Frame>{c.write}) << "page " << c.page;
    EXPECT_EQ(recorder.Count(0x40), 128) << "page " << c.page;
    target.SetLockBits(0xFF);
    EXPECT_TRUE(FlashMatchesImage()) << "page " << c.page;
  }
  EXPECT_EQ(Violations(), 0U);
}

TEST_F(UpgradeTest, FullImageIsWrittenAndReadsBackInVirtualTime) {
  for (std::uint32_t i = 0; i < FlashSize; ++i) {
    FlashImage[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 13);
  }
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_EQ(report.outcome, Upgraded);
  EXPECT_EQ(report.pages_written, 512);
  EXPECT_TRUE(panel.outcomes.empty());
  target.SetLockBits(0xFF);
  EXPECT_TRUE(FlashMatchesImage());
  EXPECT_EQ(Violations(), 0U);
  EXPECT_GT(clock.Microseconds(), 512U * 56'000U) << "every page write waited the chip's longest";
}

TEST_F(UpgradeTest, NoTargetIsNotErasedAndLeavesTheGaugeAlone) {
  FlashImage[0] = 0x00;
  target.Unplug(false);
  panel.SetGaugeMaxValue(100);
  panel.SetGaugeProgress(42);
  panel.events.clear();

  const UpgradeReport report = UpgradeDevice(panel);

  EXPECT_EQ(report.outcome, TargetNotFound);
  EXPECT_EQ(panel.outcomes, std::vector{TargetNotFound});
  EXPECT_EQ(recorder.Count(0xAC), 1) << "only the enable, no erase";
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_EQ(panel.max_value, 100);
  EXPECT_EQ(panel.progress, 42);
  EXPECT_EQ(panel.events.back(), "events");
  EXPECT_EQ(panel.events[panel.events.size() - 2], "lamp idle");
}

// Every way the chip can fail to take what it was sent, and how the upgrade
// ends then: never in success, never locked, the target always released.
struct FailureCase {
  const char* name;
  std::array<std::uint8_t, 3> signature = SimulatedTarget::kAtmega103Signature;
  BusyTimes busy = {};
  std::uint64_t unplug_after = 0;  // 0: stays plugged in
  bool unplugged_miso = true;
  CommandOutcome outcome = Upgraded;
  bool erased = true;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UpgradeFailureTest : public UpgradeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpgradeFailureTest, ShowsOneMessageBeforeReleasingAndNeverLocks) {
  const FailureCase& c = GetParam();
  std::fill(target.Flash().begin(), target.Flash().end(), 0x00);
  target.SetSignature(c.signature);
  target.SetBusyTimes(c.busy);
  if (c.unplug_after != 0) {
    target.UnplugAfterInstructions(c.unplug_after, c.unplugged_miso);
  }
  FlashImage[0] = 0x11;
  FlashImage[0x1FFFF] = 0x22;

  const UpgradeReport report = UpgradeDevice(panel);

  EXPECT_EQ(report.outcome, c.outcome);
  EXPECT_EQ(panel.outcomes, std::vector{c.outcome});
  const auto message = std::find(panel.events.begin(), panel.events.end(),
                                 std::string("message: ") + Describe(c.outcome).text);
  EXPECT_EQ(panel.events.end() - message, 3) << "message, then release, lamp idle, events";
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_EQ(target.Flash()[1] == 0xFF, c.erased);
  EXPECT_FALSE(Locked());
}

// Frames heard: enable, erase, enable, three signature reads, enable, the
// lock bits, then 1024 reads of the erase check.
constexpr std::uint64_t kBeforeEraseCheck = 8;
constexpr std::uint64_t kBeforeFirstPage = kBeforeEraseCheck + 1024;

INSTANTIATE_TEST_SUITE_P(
    Paths, UpgradeFailureTest,
    ::testing::Values(
        FailureCase{.name = "WrongSignatureAfterErase", .signature = {0x1F, 0x97, 0x01},
                    .outcome = WrongDevice},
        FailureCase{.name = "LostBeforeSecondConnect", .unplug_after = 2, .outcome = TargetLost},
        FailureCase{.name = "LostBeforeSecondConnectLow", .unplug_after = 2,
                    .unplugged_miso = false, .outcome = TargetLost},
        FailureCase{.name = "LostBetweenEnableAndSignature", .unplug_after = 3,
                    .outcome = TargetLost},
        FailureCase{.name = "LostBetweenEnableAndSignatureLow", .unplug_after = 3,
                    .unplugged_miso = false, .outcome = TargetLost},
        // The enable after the signature is not answered: the system's own
        // ending, however the chip was lost.
        FailureCase{.name = "SilentAfterIdentification", .unplug_after = 6, .outcome = EraseFailed},
        FailureCase{.name = "SilentAfterIdentificationLow", .unplug_after = 6,
                    .unplugged_miso = false, .outcome = EraseFailed},
        FailureCase{.name = "SlowErase", .busy = {.erase_ms = 130}, .outcome = EraseFailed,
                    .erased = false},
        FailureCase{.name = "SlowPage", .busy = {.flash_ms = 70}, .outcome = PageNotConfirmed},
        FailureCase{.name = "SlowLock", .busy = {.lock_ms = 20}, .outcome = LockNotConfirmed},
        FailureCase{.name = "LostDuringTheEraseCheckHigh", .unplug_after = kBeforeEraseCheck + 10,
                    .outcome = TargetLost},
        FailureCase{.name = "LostDuringTheEraseCheckLow", .unplug_after = kBeforeEraseCheck + 10,
                    .unplugged_miso = false, .outcome = TargetLost},
        FailureCase{.name = "LostInThePageLoop", .unplug_after = kBeforeFirstPage + 100,
                    .outcome = TargetLost},
        FailureCase{.name = "LostInThePageLoopLow", .unplug_after = kBeforeFirstPage + 100,
                    .unplugged_miso = false, .outcome = TargetLost}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// An erase that does not finish (the chip busy 150 ms, longer than the
// 112 ms waited) leaves the old data. Where a page the file does not use
// held old bytes after a first word of 0xFFFF, only a read of every byte
// sees them: the read-back pass, or without it the erase check.
struct UnfinishedEraseCase {
  const char* name;
  bool read_back;
  CommandOutcome outcome;
  const char* detail;
};

void PrintTo(const UnfinishedEraseCase& c, std::ostream* os) { *os << c.name; }

class UnfinishedEraseTest : public UpgradeTest,
                            public ::testing::WithParamInterface<UnfinishedEraseCase> {};

TEST_P(UnfinishedEraseTest, IsNeverDoneWhatEverTheOldDataOfAnUnusedPage) {
  const UnfinishedEraseCase& c = GetParam();
  const std::span<std::uint8_t> flash = target.Flash();
  std::fill(flash.begin() + 300 * 256 + 2, flash.begin() + 301 * 256, 0x5A);
  target.SetBusyTimes({.erase_ms = 150});
  FlashImage[0x100] = 0x12;

  const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = c.read_back});

  EXPECT_EQ(report.outcome, c.outcome);
  EXPECT_EQ(panel.outcomes, std::vector{c.outcome});
  EXPECT_EQ(report.detail, c.detail);
  EXPECT_FALSE(Locked());
  EXPECT_EQ(target.Flash()[300 * 256 + 2], 0x5A) << "the erase did not happen";
  EXPECT_EQ(recorder.last_write(), 0x10);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, UnfinishedEraseTest,
    ::testing::Values(
        UnfinishedEraseCase{"WithTheReadBackPass", true, FlashMismatch,
                            "First difference at 0x12C02: the chip holds 0x5A, the file 0xFF. The "
                            "device is not locked."},
        UnfinishedEraseCase{"WithoutIt", false, EraseFailed,
                            "Page 300 is not blank after the erase."}),
    [](const ::testing::TestParamInfo<UnfinishedEraseCase>& info) { return info.param.name; });

// Flips MOSI at one rising clock edge: the chip stores a wrong bit.
class FlippingCable final : public PortBackend {
 public:
  FlippingCable(PortBackend& target, std::uint64_t flip_at_edge)
      : target_(target), flip_at_edge_(flip_at_edge) {}
  void Write(std::uint16_t address, std::uint8_t value) override {
    if ((last_ & 0x40) == 0 && (value & 0x40) != 0 && ++edges_ == flip_at_edge_) {
      value ^= 0x20;
    }
    last_ = value;
    target_.Write(address, value);
  }
  std::uint8_t Read(std::uint16_t address) override { return target_.Read(address); }

 private:
  PortBackend& target_;
  std::uint64_t flip_at_edge_;
  std::uint64_t edges_ = 0;
  std::uint8_t last_ = 0;
};

TEST_F(UpgradeTest, ReadBackPassFindsAByteThatTheOneReadConfirmationMissesAndNamesIt) {
  std::fill(FlashImage, FlashImage + 1024, 0x5A);
  // The page loop's frame 300 (after page 0's 256 loads, its write and its
  // confirming read) loads the low byte of word 21 of page 1, byte 0x12A;
  // its data byte begins at bit 24. The confirming read of page 1 looks at
  // its last byte only.
  FlippingCable flipping(recorder, (kBeforeFirstPage + 300) * 32 + 24 + 3);
  InstalledPort through_flipping(flipping, clock);

  const UpgradeReport report = UpgradeDevice(panel);

  EXPECT_EQ(report.outcome, FlashMismatch);
  EXPECT_EQ(panel.outcomes, std::vector{FlashMismatch});
  EXPECT_EQ(report.detail,
            "First difference at 0x0012A: the chip holds 0x7A, the file 0x5A. The device is not "
            "locked.");
  EXPECT_FALSE(Locked());
  EXPECT_EQ(recorder.last_write(), 0x10);
}

TEST_F(UpgradeTest, PageThatDoesNotTakeStopsTheUpgradeThereAndIsNamed) {
  std::fill(FlashImage, FlashImage + 3 * 256, 0x5A);
  target.SetBusyTimes({.flash_ms = 70});
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_EQ(report.outcome, PageNotConfirmed);
  EXPECT_EQ(report.pages_written, 1);
  EXPECT_EQ(report.pages_confirmed, 0);
  EXPECT_EQ(PageWrites().size(), 1U) << "nothing more was written";
  EXPECT_EQ(panel.phases, (std::vector{Panel::Phase::Erasing, Panel::Phase::Writing}));
  EXPECT_EQ(report.detail,
            "The chip does not hold page 0 (0x00000) as sent; nothing more was written. The "
            "device is not locked.");
}

// A panel that asks for an interruption once the gauge reaches a pair, as
// Ctrl+C in the middle of an upgrade would.
class InterruptingPanel final : public Panel {
 public:
  explicit InterruptingPanel(int at_progress) : at_progress_(at_progress) {}
  ~InterruptingPanel() override { RequestInterruption(0); }
  void SetGaugeMaxValue(int) override {}
  void SetGaugeProgress(int progress) override {
    if (progress == at_progress_) {
      RequestInterruption(SIGINT);
    }
  }
  void SetProgrammingLamp(Lamp) override {}
  void SetPhase(Phase) override {}
  void CountPages(int, int) override {}
  void ShowOutcome(CommandOutcome outcome, const std::string&) override { outcomes.push_back(outcome); }
  void ProcessMessages() override {}
  std::vector<CommandOutcome> outcomes;

 private:
  int at_progress_;
};

TEST_F(UpgradeTest, InterruptionStopsAtTheNextPageReleasesAndNeverLocks) {
  std::fill(FlashImage, FlashImage + FlashSize, 0x3C);
  InterruptingPanel interrupting(10);
  const UpgradeReport report = UpgradeDevice(interrupting);
  EXPECT_EQ(report.outcome, Interrupted);
  EXPECT_EQ(interrupting.outcomes, std::vector{Interrupted});
  EXPECT_EQ(report.pages_written, 22) << "pairs 0 to 10 were written, nothing after";
  EXPECT_EQ(report.detail,
            "(the chip was erased and 22 pages were written to it; it is not locked: run the "
            "upgrade again before using the device)");
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_FALSE(Locked());
  EXPECT_EQ(target.Flash()[21 * 256], 0x3C) << "what was written stays written";
  EXPECT_EQ(target.Flash()[22 * 256], 0xFF);
}

TEST_F(UpgradeTest, InterruptionBeforeTheEraseLeavesTheChipAsItWas) {
  target.Flash()[0] = 0x42;
  FlashImage[0] = 0x3C;
  RequestInterruption(SIGINT);
  const UpgradeReport report = UpgradeDevice(panel);
  RequestInterruption(0);
  EXPECT_EQ(report.outcome, Interrupted);
  EXPECT_EQ(report.detail, "(nothing on the chip was changed)");
  EXPECT_EQ(target.Counters().instructions.chip_erases, 0U);
  EXPECT_EQ(target.Flash()[0], 0x42);
  EXPECT_EQ(recorder.last_write(), 0x10);
}

// A signal at a point of a three-page upgrade, the chip busy for as long
// as the tool waits (or longer, where it says), so that /RES released or an
// instruction sent before a self-timed write is over would show. The wait
// for a busy chip always ends first; the interruption is taken at the next
// check, and the message says only what the chip confirmed. Once the lock
// bits have been sent the upgrade is finished and told as it ends.
struct SignalCase {
  const char* name;
  SignalAfterInstruction::When when;
  BusyTimes busy = {.erase_ms = 112, .flash_ms = 56, .lock_ms = 9};
  CommandOutcome outcome;
  const char* detail;
  int pages_confirmed;
  bool locked = false;
  std::uint64_t violations = 0;  // instructions sent to a chip that a slow write kept busy
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalTest : public UpgradeTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, WaitsOutTheBusyChipAndTellsOnlyWhatWasConfirmed) {
  const SignalCase& c = GetParam();
  std::fill(target.Flash().begin(), target.Flash().end(), 0x00);
  target.SetBusyTimes(c.busy);
  std::fill(FlashImage, FlashImage + 3 * 256, 0x3C);
  SignalAfterInstruction signal(recorder, clock, c.when);
  InstalledPort through_signal(signal, signal);

  const UpgradeReport report = UpgradeDevice(panel);

  ASSERT_TRUE(signal.SentAt().has_value()) << "the signal came during the upgrade";
  EXPECT_EQ(report.outcome, c.outcome);
  EXPECT_EQ(report.detail, c.detail);
  EXPECT_EQ(panel.outcomes, c.outcome == Upgraded ? std::vector<CommandOutcome>{}
                                                  : std::vector{c.outcome});
  EXPECT_EQ(report.pages_confirmed, c.pages_confirmed);
  EXPECT_EQ(target.Counters().releases_while_busy, 0U) << "/RES was never released while busy";
  EXPECT_EQ(Violations(), c.violations);
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_EQ(Locked(), c.locked);
  EXPECT_EQ(target.Flash()[5 * 256], 0xFF) << "the erase was carried out";
}

INSTANTIATE_TEST_SUITE_P(
    Points, SignalTest,
    ::testing::Values(
        SignalCase{.name = "ThirtyMsIntoTheEraseWait",
                   .when = {.first_byte = 0xAC, .second_byte = 0x80, .after_microseconds = 30'000,
                            .signal_number = SIGINT},
                   .outcome = Interrupted,
                   .detail = "(the erase was sent but not confirmed: the chip may be erased or "
                             "still hold what it held; run the upgrade again before using the "
                             "device)",
                   .pages_confirmed = 0},
        SignalCase{.name = "FortyMsIntoTheSecondPageWait",
                   .when = {.first_byte = 0x4C, .occurrence = 2, .after_microseconds = 40'000,
                            .signal_number = SIGTERM},
                   .outcome = Interrupted,
                   .detail = "(the chip was erased and 2 pages were written to it; it is not "
                             "locked: run the upgrade again before using the device)",
                   .pages_confirmed = 2},
        SignalCase{.name = "InTheWaitOfAPageTooSlowToConfirm",
                   .when = {.first_byte = 0x4C, .after_microseconds = 40'000,
                            .signal_number = SIGINT},
                   .busy = {.erase_ms = 112, .flash_ms = 70, .lock_ms = 9},
                   .outcome = Interrupted,
                   .detail = "(the chip was erased and 0 pages were written to it, and one more "
                             "was sent but not confirmed; it is not locked: run the upgrade again "
                             "before using the device)",
                   .pages_confirmed = 0,
                   .violations = 1},
        SignalCase{.name = "InTheReadBackPass",
                   .when = {.first_byte = 0x4C, .occurrence = 3, .after_microseconds = 60'000,
                            .signal_number = SIGINT},
                   .outcome = Interrupted,
                   .detail = "(the chip was erased and 3 pages were written to it; it is not "
                             "locked: run the upgrade again before using the device)",
                   .pages_confirmed = 3},
        SignalCase{.name = "InTheLockWait",
                   .when = {.first_byte = 0xAC, .second_byte = 0xF9, .after_microseconds = 4'000,
                            .signal_number = SIGTERM},
                   .outcome = Upgraded,
                   .detail = "",
                   .pages_confirmed = 3,
                   .locked = true},
        SignalCase{.name = "AsTheLockIsReadBack",
                   .when = {.first_byte = 0x58, .occurrence = 2, .signal_number = SIGINT},
                   .outcome = Upgraded,
                   .detail = "",
                   .pages_confirmed = 3,
                   .locked = true},
        SignalCase{.name = "InTheWaitOfALockTooSlowToConfirm",
                   .when = {.first_byte = 0xAC, .second_byte = 0xF9, .after_microseconds = 4'000,
                            .signal_number = SIGINT},
                   .busy = {.erase_ms = 112, .flash_ms = 56, .lock_ms = 20},
                   .outcome = Interrupted,
                   .detail = "(the chip was erased and the file's 3 pages were written to it; the "
                             "lock bits were sent but not confirmed: run the upgrade again before "
                             "using the device)",
                   .pages_confirmed = 3,
                   .violations = 1}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// The cable drops at each kind of instruction of the last stretch of a
// one-page upgrade, MISO floating high or low: the upgrade never ends in
// success and never reports the chip locked, whatever the last thing it
// heard. The loads, the write and the confirming read of the page; the
// read-back pass at its first pages (the written one among them) and its
// last page, where it and the blank pages between read as a dropped cable
// with MISO high does; and every instruction of the lock.
class DroppedCableTest : public ::testing::TestWithParam<bool> {};

TEST_P(DroppedCableTest, EachInstructionAfterTheEraseCheckEndsInALostTarget) {
  const bool verify = GetParam();
  ASSERT_TRUE(AllocImages());
  ClearImages();
  FlashImage[0x1FF] = 0x42;
  std::uint64_t frames = 0;
  {
    VirtualClock clock(0, 1000);
    SimulatedTarget target(clock);
    InstalledPort installed(target, clock);
    RecordingPanel panel;
    ASSERT_EQ(UpgradeDevice(panel, {.verify_written_pages = verify}).outcome, Upgraded);
    const InstructionCounts& counts = target.Counters().instructions;
    frames = counts.programming_enables + counts.chip_erases + counts.page_loads +
             counts.page_writes + counts.flash_reads + counts.signature_reads +
             counts.lock_writes + counts.lock_reads + counts.ignored;
  }
  // The erase check reads the first word of each page, or every byte.
  const std::uint64_t first_page = kBeforeEraseCheck + (verify ? 1024 : 131072);
  const std::uint64_t after_page = first_page + 258;  // 256 loads, the write, the read
  const std::uint64_t lock = frames - 5;  // lock write and read, three signature reads
  ASSERT_EQ(lock, after_page + (verify ? 131072 : 0));
  std::vector<std::uint64_t> drops;
  for (const std::uint64_t in_page : {0, 1, 2, 127, 255, 256, 257}) {
    drops.push_back(first_page + in_page);
  }
  if (verify) {
    for (const std::uint64_t in_pass : {0, 1, 255, 256, 257, 510, 511, 512, 513}) {
      drops.push_back(after_page + in_pass);
    }
    for (const std::uint64_t before_lock : {256, 255, 2, 1}) {
      drops.push_back(lock - before_lock);
    }
  }
  for (std::uint64_t after = lock; after < frames; ++after) {
    drops.push_back(after);
  }
  for (const std::uint64_t after : drops) {
    for (const bool miso : {false, true}) {
      VirtualClock clock(0, 1000);
      SimulatedTarget target(clock);
      target.UnplugAfterInstructions(after, miso);
      InstalledPort installed(target, clock);
      RecordingPanel panel;
      const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = verify});
      ASSERT_EQ(report.outcome, TargetLost) << "dropped after " << after << ", MISO " << miso;
    }
  }
  FreeImages();
}

INSTANTIATE_TEST_SUITE_P(ReadBackPass, DroppedCableTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

}  // namespace
