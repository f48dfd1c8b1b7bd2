// The commands hand the link whole pages: a page write is one batch of its
// 256 loads and its Write Program Memory Page, a page read one batch of 256
// reads. They end alike on a link that sends each batch at once, as a USB
// cable does, and that cannot stop a batch part-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "commands/read_back_commands.h"
#include "commands/upgrade_command.h"
#include "simulated_target_fixture.h"
#include "tests/support/batch_recording_link.h"
#include "tests/support/stopping_panel.h"

namespace {

using enum CommandOutcome;

class LinkBatchesTest : public SimulatedTargetTest, public ::testing::WithParamInterface<bool> {
 protected:
  BatchRecordingLink link{GetParam()};
};

std::string WholeOrStepwise(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WholeBatches" : "OneInstructionAtATime";
}

void ThreePagesInImage() {
  FlashImage[0x000] = 0x12;
  FlashImage[0x1FF] = 0x34;
  std::fill(FlashImage + 0x1FF00, FlashImage + 0x20000, std::uint8_t{0x56});
}

TEST_P(LinkBatchesTest, UpgradeSendsEachPageAsOneBatchOfItsLoadsAndItsWrite) {
  ThreePagesInImage();
  EXPECT_EQ(UpgradeDevice(panel).outcome, Upgraded);

  std::vector<Instruction> writes;
  for (const BatchRecordingLink::Batch& batch : link.batches()) {
    if (batch.instructions.back()[0] == 0x4C) {
      EXPECT_EQ(batch.instructions.size(), 257U);
      EXPECT_FALSE(batch.with_replies);
      writes.push_back(batch.instructions.back());
    }
  }
  EXPECT_EQ(writes,
            (std::vector<Instruction>{
                {0x4C, 0x00, 0x00, 0xFF}, {0x4C, 0x00, 0x80, 0xFF}, {0x4C, 0xFF, 0x80, 0xFF}}));
  EXPECT_EQ(link.Count(2 * kPageCount, true, 0x20), 1) << "the erase check: each page's first word";
  EXPECT_EQ(link.Count(256, true, 0x20), kPageCount) << "the read-back pass";
  EXPECT_EQ(link.Count(3, true, 0x30), 2) << "the signature, as one batch each time";
  EXPECT_EQ(link.line_states().back(), LineState::kReleased);
  target.SetLockBits(0xFF);
  EXPECT_TRUE(std::equal(FlashImage, FlashImage + FlashSize, target.Flash().begin()));
}

TEST_P(LinkBatchesTest, WithoutTheReadBackPassTheEraseCheckReadsAPageInEachBatch) {
  ThreePagesInImage();
  EXPECT_EQ(UpgradeDevice(panel, {.verify_written_pages = false}).outcome, Upgraded);
  EXPECT_EQ(link.Count(256, true, 0x20), kPageCount);
  EXPECT_EQ(link.Count(257, false, 0x40), 3);
}

struct ReadCase {
  const char* name;
  CommandOutcome (*command)(Panel&);
  CommandOutcome outcome;
  int eeprom_batches;
};

TEST_P(LinkBatchesTest, ReadBackCommandsReadAPageInEachBatch) {
  const ReadCase cases[] = {{"blank check", BlankCheck, DeviceBlank, 0},
                            {"verify", VerifyDevice, Verified, 16},
                            {"read", ReadDevice, FlashRead, 0}};
  for (const ReadCase& c : cases) {
    BatchRecordingLink fresh(GetParam());
    EXPECT_EQ(c.command(panel), c.outcome) << c.name;
    EXPECT_EQ(fresh.Count(256, true, 0x20), kPageCount) << c.name;
    EXPECT_EQ(fresh.Count(256, true, 0xA0), c.eeprom_batches) << c.name;
    EXPECT_EQ(fresh.Count(3, true, 0x30), 2) << c.name << ": identified, then still there";
  }
}

struct EndingCase {
  const char* name;
  std::function<void(SimulatedTarget&)> set_up;
  std::function<UpgradeReport(Panel&)> run;
  CommandOutcome outcome;
  std::string detail;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

UpgradeReport Only(CommandOutcome (*command)(Panel&), Panel& panel) {
  return {command(panel), 0, 0, {}};
}

class LinkEndingTest : public SimulatedTargetTest,
                       public ::testing::WithParamInterface<std::tuple<EndingCase, bool>> {};

// A difference part-way through a batch is found where it is, whether the
// link stopped the batch there or sent it to its end.
TEST_P(LinkEndingTest, EndsAsOnThePortLink) {
  const auto& [c, whole_batches] = GetParam();
  c.set_up(target);
  BatchRecordingLink link(whole_batches);
  const UpgradeReport report = c.run(panel);
  EXPECT_EQ(report.outcome, c.outcome);
  EXPECT_EQ(report.detail, c.detail);
  EXPECT_EQ(panel.outcomes, std::vector{c.outcome});
}

INSTANTIATE_TEST_SUITE_P(
    Endings, LinkEndingTest,
    ::testing::Combine(
        ::testing::Values(
            EndingCase{"VerifyFlashDifference",
                       [](SimulatedTarget& target) { target.Flash()[2 * 150 + 1] = 0x00; },
                       [](Panel& panel) { return Only(VerifyDevice, panel); }, FlashMismatch, ""},
            EndingCase{"VerifyEepromDifference",
                       [](SimulatedTarget& target) { target.Eeprom()[300] = 0x00; },
                       [](Panel& panel) { return Only(VerifyDevice, panel); }, EepromMismatch, ""},
            EndingCase{"NotBlank", [](SimulatedTarget& target) { target.Flash()[0x4321] = 0x00; },
                       [](Panel& panel) { return Only(BlankCheck, panel); }, NotBlank, ""},
            EndingCase{"ReadBackFindsOldData",
                       [](SimulatedTarget& target) {
                         ThreePagesInImage();
                         target.Flash()[0x404D] = 0x5A;
                         target.SetBusyTimes({.erase_ms = 1000});
                       },
                       [](Panel& panel) { return UpgradeDevice(panel); }, FlashMismatch,
                       "First difference at 0x0404D: the chip holds 0x5A, the file 0xFF. The "
                       "device is not locked."},
            EndingCase{"EraseCheckFindsOldData",
                       [](SimulatedTarget& target) {
                         ThreePagesInImage();
                         target.Flash()[0x4001] = 0x5A;
                         target.SetBusyTimes({.erase_ms = 1000});
                       },
                       [](Panel& panel) { return UpgradeDevice(panel); }, EraseFailed,
                       "Page 64 is not blank after the erase."}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "WholeBatches" : "OneInstructionAtATime");
    });

class WholeBatchLinkTest : public SimulatedTargetTest {};

// Asked for at word 400 (the fifth step of the gauge): a link that sends a
// page at once has read that page to its end, and nothing after it.
TEST_F(WholeBatchLinkTest, InterruptionEndsAReadWithinItsPage) {
  StoppingPanel stopping(5);
  BatchRecordingLink link(true);
  EXPECT_EQ(BlankCheck(stopping), Interrupted);
  EXPECT_EQ(link.Count(256, true, 0x20), 4) << "pages 0 to 3; word 400 is in page 3";
  EXPECT_EQ(recorder.Count(0x20) + recorder.Count(0x28), 4 * 256);
  EXPECT_EQ(recorder.last_write(), 0x10);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkBatchesTest, ::testing::Bool(), WholeOrStepwise);

}  // namespace
