// The busy times after self-timed operations: the only proof that the
// client's waits are long enough.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "line_driver.h"

namespace {

enum class Operation { kChipErase, kPageWrite, kEepromWrite, kLockWrite };
enum class Follow { kInstruction, kReleaseReset };
enum class Wait { kNone, kOneMsShort, kExact };

struct TimingCase {
  Operation operation;
  Follow follow;
  Wait wait;
  std::string name;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

std::vector<TimingCase> AllTimingCases() {
  const std::pair<Operation, const char*> operations[] = {{Operation::kChipErase, "ChipErase"},
                                                          {Operation::kPageWrite, "PageWrite"},
                                                          {Operation::kEepromWrite, "EepromWrite"},
                                                          {Operation::kLockWrite, "LockWrite"}};
  const std::pair<Follow, const char*> follows[] = {{Follow::kInstruction, "ThenInstruction"},
                                                    {Follow::kReleaseReset, "ThenRelease"}};
  const std::pair<Wait, const char*> waits[] = {
      {Wait::kNone, "NoWait"}, {Wait::kOneMsShort, "OneMsShort"}, {Wait::kExact, "ExactWait"}};
  std::vector<TimingCase> cases;
  for (const auto& [operation, operation_name] : operations) {
    for (const auto& [follow, follow_name] : follows) {
      for (const auto& [wait, wait_name] : waits) {
        cases.push_back({operation, follow, wait,
                         std::string(operation_name) + "_" + wait_name + "_" + follow_name});
      }
    }
  }
  return cases;
}

class BusyTimingTest : public ::testing::TestWithParam<TimingCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.line.EnterProgrammingMode());
    rig_.target.Flash()[0] = 0x00;  // for the erase to show
  }

  std::uint32_t BusyMs(Operation operation) const {
    const BusyTimes defaults;
    switch (operation) {
      case Operation::kChipErase:
        return defaults.erase_ms;
      case Operation::kPageWrite:
        return defaults.flash_ms;
      case Operation::kEepromWrite:
        return defaults.eeprom_ms;
      case Operation::kLockWrite:
        return defaults.lock_ms;
    }
    return 0;
  }

  void Start(Operation operation) {
    switch (operation) {
      case Operation::kChipErase:
        rig_.line.Send({0xAC, 0x80, 0x00, 0x00});
        break;
      case Operation::kPageWrite:
        rig_.line.LoadWord(1, 0x12, 0x34);
        rig_.line.Send({0x4C, 0x00, 0x00, 0x00});
        break;
      case Operation::kEepromWrite:
        rig_.line.Send({0xC0, 0x00, 0x10, 0x5A});
        break;
      case Operation::kLockWrite:
        rig_.line.Send({0xAC, 0xF9, 0x00, 0x00});
        break;
    }
  }

  bool Done(Operation operation) {
    switch (operation) {
      case Operation::kChipErase:
        return rig_.target.Flash()[0] == 0xFF;
      case Operation::kPageWrite:
        return rig_.target.Flash()[2] == 0x12 && rig_.target.Flash()[3] == 0x34;
      case Operation::kEepromWrite:
        return rig_.target.Eeprom()[0x10] == 0x5A;
      case Operation::kLockWrite:
        return rig_.target.LockBits() == 0xF9;
    }
    return false;
  }

  SimRig rig_;
};

TEST_P(BusyTimingTest, TooEarlySpoilsTheOperationAndIsCounted) {
  const TimingCase& c = GetParam();
  Start(c.operation);
  const std::uint64_t busy_us = BusyMs(c.operation) * 1000ULL;
  switch (c.wait) {
    case Wait::kNone:
      break;
    case Wait::kOneMsShort:
      rig_.line.WaitMicroseconds(busy_us - 1000);
      break;
    case Wait::kExact:
      rig_.line.WaitMicroseconds(busy_us);
      break;
  }
  if (c.follow == Follow::kInstruction) {
    rig_.line.Send({0x30, 0x00, 0x00, 0x00});
  } else {
    rig_.line.ReleaseReset();
  }
  const bool in_time = c.wait == Wait::kExact;
  EXPECT_EQ(rig_.target.Counters().timing_violations, in_time ? 0U : 1U);
  EXPECT_EQ(rig_.target.Counters().releases_while_busy,
            !in_time && c.follow == Follow::kReleaseReset ? 1U : 0U)
      << "a release of /RES that cut the operation off is told apart";
  // Long after: a spoiled operation never happens.
  rig_.line.WaitMs(100);
  EXPECT_EQ(Done(c.operation), in_time);
}

INSTANTIATE_TEST_SUITE_P(Chip, BusyTimingTest, ::testing::ValuesIn(AllTimingCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BusyTimesTest, AreSettable) {
  SimRig rig;
  rig.target.SetBusyTimes({.erase_ms = 16, .flash_ms = 30, .eeprom_ms = 4, .lock_ms = 9});
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  rig.line.LoadWord(0, 0x00, 0x00);
  rig.line.Send({0x4C, 0x00, 0x00, 0x00});
  rig.line.WaitMs(25);
  rig.line.ReleaseReset();
  EXPECT_EQ(rig.target.Counters().timing_violations, 1U);
  EXPECT_EQ(rig.target.Flash()[0], 0xFF);
}

TEST(BusyTimesTest, APageIsWrittenOnceItsTimeIsOverWithoutFurtherAccess) {
  SimRig rig;
  ASSERT_TRUE(rig.line.EnterProgrammingMode());
  rig.line.LoadWord(0, 0x00, 0x00);
  rig.line.Send({0x4C, 0x00, 0x00, 0x00});
  EXPECT_EQ(rig.target.Flash()[0], 0xFF);  // still under way
  rig.line.WaitMs(11);
  EXPECT_EQ(rig.target.Flash()[0], 0x00);
  EXPECT_EQ(rig.target.Counters().pages_written, 1U);
}

}  // namespace
