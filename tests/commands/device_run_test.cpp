// One device command on a cable given as functions: what the run keeps of
// it, and what ends it with status 2 although the command had an outcome.
#include "commands/device_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "commands/read_back_commands.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/recording_panel.h"

namespace {

const Error kPortGone{Error::Kind::Cable, "/dev/parport0", ENODEV, {}, "Can't write to the parallel port /dev/parport0", "Check the cable."};
const Error kStateNotSaved{Error::Kind::SaveStateFile, "chip.bin", ENOSPC, {}, {}, {}};

class DeviceRunTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AllocImages()); }
  void TearDown() override { FreeImages(); }

  // A cable that opens as `unusable` says, fails its accesses from the
  // `failing_from`th question on, and keeps its outputs as `kept` says.
  RunCable Cable() {
    return {.open = [this] {
              ++opened;
              return unusable;
            },
            .describe = [] { return std::string("a simulated ATmega103"); },
            .take_failure = [this]() -> std::optional<Error> {
              return ++asked >= failing_from ? std::optional<Error>(kPortGone) : std::nullopt;
            },
            .finish = [this] {
              ++finished;
              return kept;
            }};
  }
  DeviceRunEnd Run(const WorkOnCable& work) { return RunOnCable(Cable(), panel, work, record); }
  DeviceRunEnd RunCheck() {
    return Run([](CableWatchingPanel& watching, RunRecord&) { return CheckDevice(watching); });
  }

  VirtualClock clock;
  SimulatedTarget target{clock};
  InstalledPort on_target{target, clock};
  RecordingPanel panel;
  RunRecord record{.time = {}, .program = "kavro-cli", .command = "check", .cable = "as the options name it"};
  std::optional<Error> unusable;
  int failing_from = 1 << 30;
  std::vector<Error> kept;
  int opened = 0;
  int asked = 0;
  int finished = 0;
};

TEST_F(DeviceRunTest, ACommandOnAWorkingCableKeepsItsOutcomeSignatureAndOutputs) {
  const DeviceRunEnd end = RunCheck();
  EXPECT_EQ(record.cable, "a simulated ATmega103") << "as the opened cable describes itself";
  EXPECT_EQ(record.outcome, CommandOutcome::FoundMega103);
  ASSERT_TRUE(record.signature) << "the bytes the chip gave";
  EXPECT_EQ(record.signature->substr(0, 2), "1e") << *record.signature;
  EXPECT_EQ(record.message, "") << "the front end's to say";
  EXPECT_EQ(panel.outcomes, std::vector<CommandOutcome>{CommandOutcome::FoundMega103});
  EXPECT_EQ(end.Status(), 0);
  EXPECT_EQ(finished, 1);
}

// Nothing reaches the device; the record says why.
TEST_F(DeviceRunTest, ACableThatCannotBeUsedRunsNothing) {
  unusable = kPortGone;
  const std::uint64_t writes = target.Counters().port_writes;
  bool worked = false;
  const DeviceRunEnd end = Run([&](CableWatchingPanel&, RunRecord&) {
    worked = true;
    return CommandOutcome::Verified;
  });
  EXPECT_FALSE(worked);
  ASSERT_TRUE(end.unusable);
  EXPECT_EQ(Sentence(*end.unusable), Sentence(kPortGone));
  EXPECT_EQ(record.outcome, CommandOutcome::CableUnusable);
  EXPECT_EQ(record.message, "The cable cannot be used: " + Sentence(kPortGone));
  EXPECT_EQ(record.cable, "as the options name it");
  EXPECT_EQ(end.Status(), 2);
  EXPECT_EQ(target.Counters().port_writes, writes);
  EXPECT_EQ(finished, 0);
}

// The port failed before the check had its outcome: what it seemed to find
// is the cable's silence, and the failure alone ends the run.
TEST_F(DeviceRunTest, APortThatFailsBeforeTheOutcomeTakesItsPlace) {
  failing_from = 1;
  const DeviceRunEnd end = RunCheck();
  EXPECT_TRUE(panel.outcomes.empty());
  EXPECT_EQ(record.outcome, CommandOutcome::CableFailed);
  EXPECT_EQ(record.message, Sentence(kPortGone));
  EXPECT_EQ(record.signature, std::nullopt);
  ASSERT_TRUE(end.port_failure);
  EXPECT_EQ(Sentence(*end.port_failure), Sentence(kPortGone));
  EXPECT_EQ(end.Status(), 2);
  EXPECT_EQ(finished, 1) << "the outputs are kept all the same";
}

// A failed output of the cable fails the run, but not the outcome, which
// the chip confirmed.
TEST_F(DeviceRunTest, AnOutputThatIsNotKeptFailsTheRunButNotTheOutcome) {
  kept = {kStateNotSaved};
  const DeviceRunEnd end = RunCheck();
  EXPECT_EQ(record.outcome, CommandOutcome::FoundMega103);
  ASSERT_EQ(end.not_kept.size(), 1U);
  EXPECT_EQ(Sentence(end.not_kept[0]), Sentence(kStateNotSaved));
  EXPECT_EQ(end.outcome_status, 0);
  EXPECT_EQ(end.Status(), 2);
}

TEST_F(DeviceRunTest, WorkThatDidNotStartLeavesNothingToReport) {
  const DeviceRunEnd end = Run([](CableWatchingPanel&, RunRecord&) { return std::nullopt; });
  EXPECT_FALSE(end.started);
  EXPECT_EQ(record.outcome, std::nullopt);
  EXPECT_EQ(finished, 0);
}

}  // namespace
