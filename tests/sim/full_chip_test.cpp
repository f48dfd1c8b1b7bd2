// The whole chip through the tool's own instructions, in virtual time: the
// adapter and the simulator, written apart, have to agree on every bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "device/installation.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "sim/simulated_target.h"

namespace {

class FullChipTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AllocImages()); }
  void TearDown() override { FreeImages(); }

  // Erases a chip that was full and locked, and enters programming again,
  // the way the upgrade does.
  void EraseAndConnect() {
    std::fill(target_.Flash().begin(), target_.Flash().end(), 0x00);
    target_.SetLockBits(0xF9);
    EnterProgramming();
    ASSERT_TRUE(ProgrammingEnable());
    ChipErase();
    ASSERT_TRUE(ConnectDevice(1));
    ASSERT_TRUE(ProgrammingEnable());
  }

  VirtualClock clock_;
  SimulatedTarget target_{clock_};
  InstalledPort port_{target_, clock_};
};

TEST_F(FullChipTest, EveryPageWrittenReadsBackEqual) {
  std::vector<std::uint8_t> image(131072);
  std::mt19937 random(20240611);
  std::generate(image.begin(), image.end(), [&] { return static_cast<std::uint8_t>(random()); });

  EraseAndConnect();
  for (int page = 0; page < 512; ++page) {
    LoadPage(image.data() + page * 256);
    WritePage(static_cast<std::uint8_t>(page >> 1), static_cast<std::uint8_t>((page & 1) * 0x80));
  }
  std::size_t mismatches = 0;
  for (std::uint32_t word = 0; word < 65536; ++word) {
    const auto address = static_cast<std::uint16_t>(word);
    mismatches += ReadProgramMemory(address, false) != image[2 * word] ? 1 : 0;
    mismatches += ReadProgramMemory(address, true) != image[2 * word + 1] ? 1 : 0;
  }
  ReleaseTarget();

  EXPECT_EQ(mismatches, 0U);
  EXPECT_TRUE(std::ranges::equal(target_.Flash(), image));
  const SimulatorCounters& counters = target_.Counters();
  EXPECT_EQ(counters.pages_written, 512U);
  EXPECT_EQ(counters.instructions.page_loads, 512U * 256);
  EXPECT_EQ(counters.instructions.flash_reads, 131072U);
  EXPECT_EQ(counters.instructions.chip_erases, 1U);
  EXPECT_EQ(counters.instructions.ignored, 0U);
  EXPECT_EQ(counters.timing_violations, 0U);
  // The page-write waits alone take more than 512 x 48 ms of hardware time.
  EXPECT_GT(clock_.Microseconds(), 512U * 48'000);
}

TEST_F(FullChipTest, LockBitsWrittenBeforeReleaseHold) {
  EraseAndConnect();
  WriteLockBits(0);
  ReleaseTarget();
  EXPECT_EQ(target_.LockBits(), 0xF9);
  EXPECT_EQ(target_.Counters().timing_violations, 0U);
}

}  // namespace
