#include "commands/upgrade_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "simulated_target_fixture.h"

namespace {

using Frame = InstructionRecorder::Frame;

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
};

TEST_F(UpgradeTest, BlankImageStillErasesIdentifiesAndLocks) {
  const UpgradeReport report = UpgradeDevice(panel);

  EXPECT_EQ(report.outcome, CommandOutcome::Upgraded);
  EXPECT_EQ(report.pages_written, 0);
  EXPECT_EQ(recorder.Count(0x40) + recorder.Count(0x48) + recorder.Count(0x4C), 0);
  EXPECT_EQ(target.Counters().instructions.chip_erases, 1U);
  EXPECT_EQ(recorder.Count(0x30), 3);
  EXPECT_EQ(recorder.frames().back(), (Frame{0xAC, 0xF9, 0xFF, 0xFF}));
  EXPECT_TRUE(Locked());
  EXPECT_TRUE(panel.outcomes.empty());
  EXPECT_EQ(panel.max_value, 256);
  EXPECT_EQ(panel.progress, 255);
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_EQ(Violations(), 0U);
}

TEST_F(UpgradeTest, LampAndGaugeFollowTheWork) {
  UpgradeDevice(panel);
  ASSERT_GE(panel.events.size(), 5U);
  EXPECT_EQ(panel.events[0], "lamp busy");
  EXPECT_EQ(panel.events[1], "events");
  EXPECT_EQ(panel.events[2], "max 256");
  EXPECT_EQ(panel.events[panel.events.size() - 2], "lamp idle");
  EXPECT_EQ(panel.events.back(), "events");
  std::vector<int> every_pair(256);
  std::iota(every_pair.begin(), every_pair.end(), 0);
  EXPECT_EQ(panel.progress_sets, every_pair);
}

TEST_F(UpgradeTest, PageWithOnlyItsLastByteSetIsWrittenWhole) {
  FlashImage[3 * 256 + 255] = 0x00;
  const UpgradeReport report = UpgradeDevice(panel);
  EXPECT_EQ(report.pages_written, 1);
  EXPECT_EQ(recorder.Count(0x40) + recorder.Count(0x48), 256);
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
    FlashImage[c.page * 256 + 17] = 0x3C;
    UpgradeDevice(panel);
    EXPECT_EQ(PageWrites(), std::vector<Frame>{c.write}) << "page " << c.page;
    EXPECT_EQ(recorder.Count(0x40), 128) << "page " << c.page;
    EXPECT_TRUE(FlashMatchesImage()) << "page " << c.page;
  }
  EXPECT_EQ(Violations(), 0U);
}

TEST_F(UpgradeTest, FullImageIsWrittenAndReadsBackInVirtualTime) {
  for (std::uint32_t i = 0; i < FlashSize; ++i) {
    FlashImage[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 13);
  }
  const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = true});
  EXPECT_EQ(report.outcome, CommandOutcome::Upgraded);
  EXPECT_EQ(report.pages_written, 512);
  EXPECT_TRUE(panel.outcomes.empty());
  target.SetLockBits(0xFF);
  EXPECT_TRUE(FlashMatchesImage());
  EXPECT_EQ(Violations(), 0U);
  EXPECT_GT(clock.Microseconds(), 512U * 48'000U) << "every page write waited";
}

TEST_F(UpgradeTest, NoTargetIsNotErasedAndLeavesTheGaugeAlone) {
  target.Unplug(false);
  panel.SetGaugeMaxValue(100);
  panel.SetGaugeProgress(42);
  panel.events.clear();

  const UpgradeReport report = UpgradeDevice(panel);

  EXPECT_EQ(report.outcome, CommandOutcome::TargetNotFound);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::TargetNotFound});
  EXPECT_EQ(recorder.Count(0xAC), 1) << "only the enable, no erase";
  EXPECT_EQ(recorder.last_write(), 0x10);
  EXPECT_EQ(panel.max_value, 100);
  EXPECT_EQ(panel.progress, 42);
  EXPECT_EQ(panel.events.back(), "events");
  EXPECT_EQ(panel.events[panel.events.size() - 2], "lamp idle");
}

struct FailureCase {
  const char* name;
  std::array<std::uint8_t, 3> signature;
  std::uint64_t unplug_after;  // 0: stays plugged in
  CommandOutcome outcome;
  bool erased;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UpgradeFailureTest : public UpgradeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpgradeFailureTest, ShowsOneMessageBeforeReleasingAndNeverLocks) {
  const FailureCase& c = GetParam();
  std::fill(target.Flash().begin(), target.Flash().end(), 0x00);
  target.SetSignature(c.signature);
  if (c.unplug_after != 0) {
    target.UnplugAfterInstructions(c.unplug_after, true);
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
  EXPECT_EQ(Violations(), 0U);
}

// Frames heard: enable, erase, enable, three signature reads, enable, then
// the page loop.
INSTANTIATE_TEST_SUITE_P(
    Paths, UpgradeFailureTest,
    ::testing::Values(
        FailureCase{"WrongSignatureAfterErase", {0x1F, 0x97, 0x01}, 0, CommandOutcome::WrongDevice, true},
        FailureCase{"LostBeforeSecondConnect", {0x1E, 0x97, 0x01}, 2, CommandOutcome::WrongDevice, true},
        FailureCase{"EnableFailsAfterConnect", {0x1E, 0x97, 0x01}, 6, CommandOutcome::EraseFailed, true},
        FailureCase{"UnpluggedInPageLoop", {0x1E, 0x97, 0x01}, 7 + 100, CommandOutcome::TargetLost, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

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

TEST_F(UpgradeTest, VerifiedUpgradeFindsABadPageAndLeavesTheChipUnlocked) {
  std::fill(FlashImage, FlashImage + 1024, 0x5A);
  // Frames before the page loop: 7; the loop's frame 7 + 300 is a page-load
  // frame; its last byte (data) begins at bit 24.
  FlippingCable flipping(recorder, (7 + 300) * 32 + 24 + 3);
  InstalledPort through_flipping(flipping, clock);

  const UpgradeReport report = UpgradeDevice(panel, {.verify_written_pages = true});

  EXPECT_EQ(report.outcome, CommandOutcome::FlashMismatch);
  EXPECT_EQ(panel.outcomes, std::vector{CommandOutcome::FlashMismatch});
  EXPECT_FALSE(Locked());
  EXPECT_EQ(recorder.last_write(), 0x10);
}

}  // namespace
