// The faults reach the simulated chip when the cable is opened, and a bench
// operator is told what the cable is.
#include "cables/simulator/simulator_faults.h"

#include <gtest/gtest.h>

#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "cables/parallel/direct_io_cable.h"
#include "cables/simulator/simulator_cable.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/installed_simulator.h"

namespace {

class SimulatorFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallClock(&clock_);
    ASSERT_TRUE(AllocImages());
  }
  void TearDown() override {
    FreeImages();
    InstallClock(nullptr);
  }

  static CableOptions Simulated(const SimulatorFaults& faults) {
    CableOptions options;
    options.entry = &SimulatorCable();
    SimulatorSettings(options).faults = faults;
    return options;
  }

  VirtualClock clock_;
};

// What the chip on the opened cable answers: the enable, then the signature.
struct Answer {
  bool enabled;
  std::array<std::uint8_t, 3> signature;
};

Answer Ask() {
  EnterProgramming();
  Answer answer{ProgrammingEnable(), {}};
  ReadSignature(answer.signature.data());
  ReleaseTarget();
  return answer;
}

TEST_F(SimulatorFaultsTest, OpeningTheCableSetsTheChipUp) {
  const struct {
    const char* name;
    void (*set)(SimulatorFaults&);
    bool enabled;
    std::array<std::uint8_t, 3> signature;
  } cases[] = {
      {"None", [](SimulatorFaults&) {}, true, SimulatedTarget::kAtmega103Signature},
      {"Absent", [](SimulatorFaults& f) { f.absent = true; }, false, {0xFF, 0xFF, 0xFF}},
      {"Signature", [](SimulatorFaults& f) { f.signature = std::array<std::uint8_t, 3>{0x1E, 0x96, 0x01}; },
       true, {0x1E, 0x96, 0x01}},
      {"StuckLow", [](SimulatorFaults& f) { f.stuck_miso = false; }, false, {0x00, 0x00, 0x00}},
      {"StuckHigh", [](SimulatorFaults& f) { f.stuck_miso = true; }, false, {0xFF, 0xFF, 0xFF}},
      // Enable, two signature reads: the cable drops before the third.
      {"UnpluggedAfterThree", [](SimulatorFaults& f) { f.unplug_after = 3; }, true, {0x1E, 0x97, 0xFF}},
  };
  for (const auto& c : cases) {
    SimulatorFaults faults;
    c.set(faults);
    const Opening<Cable> cable = Cable::Open(Simulated(faults));
    ASSERT_FALSE(cable.error) << c.name;
    const Answer answer = Ask();
    EXPECT_EQ(answer.enabled, c.enabled) << c.name;
    EXPECT_EQ(answer.signature, c.signature) << c.name;
  }
}

TEST_F(SimulatorFaultsTest, BusyTimesGivenReplaceOnlyTheirOwn) {
  SimulatorFaults slow_pages;
  slow_pages.busy.page_ms = 70;
  const Opening<Cable> cable = Cable::Open(Simulated(slow_pages));
  ASSERT_FALSE(cable.error);
  FlashImage[0] = 0x00;
  EnterProgramming();
  ASSERT_TRUE(ProgrammingEnable());
  LoadPage(FlashImage);
  WritePage(0, 0);
  EXPECT_EQ(ReadProgramMemory(0, false), 0xFF) << "56 ms are too short for a page that takes 70";
  ReleaseTarget();
  EXPECT_EQ(InstalledSimulator().Counters().timing_violations, 1U);
}

TEST(DescribeCableTest, NamesTheCableForTheOperator) {
  CableOptions ppdev;
  CableOptions direct;
  direct.entry = &DirectIoCable();
  direct.pace_microseconds = 20;
  CableOptions simulated;
  simulated.entry = &SimulatorCable();
  SimulatorSettings(simulated).state_path = "chip.bin";
  simulated.trace_path = "t.txt";
  SimulatorSettings(simulated).faults.signature = std::array<std::uint8_t, 3>{0x1E, 0x96, 0x01};
  SimulatorSettings(simulated).faults.unplug_after = 40;
  SimulatorSettings(simulated).faults.busy.lock_ms = 12;
  EXPECT_EQ(DescribeCable(ppdev), "the parallel port /dev/parport0 through the kernel's driver");
  EXPECT_EQ(DescribeCable(direct), "the parallel port's registers at 0x378, by direct I/O, 20 us after every access");
  EXPECT_EQ(DescribeCable(simulated),
            "a simulated ATmega103 (state file chip.bin; faults: signature 1E 96 01, unplugged after 40 "
            "instructions, busy 12 ms after the lock-bit write), traced to t.txt");
}

}  // namespace
