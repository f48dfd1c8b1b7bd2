#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "device/installation.h"
#include "device/memory_images.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/instruction_recorder.h"
#include "tests/support/outcome_printer.h"
#include "tests/support/recording_panel.h"

// A simulated chip on the cable in virtual time, with the instructions it is
// sent recorded, fresh all-0xFF images and a panel that remembers.
class SimulatedTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AllocImages());
    ClearImages();
  }
  void TearDown() override { FreeImages(); }

  std::uint64_t Violations() const { return target.Counters().timing_violations; }
  bool Locked() { return (target.LockBits() & 0x06) == 0; }

  VirtualClock clock;
  SimulatedTarget target{clock};
  InstructionRecorder recorder{target};
  InstalledPort installed{recorder, clock};
  RecordingPanel panel;
};
