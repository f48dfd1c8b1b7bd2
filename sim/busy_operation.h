#pragma once

#include <array>
#include <cstdint>

#include "sim/chip_memories.h"

// How long the chip stays busy after each self-timed operation (tWD_ERASE,
// tWD_FLASH, tWD_EEPROM, tWD_LOCK), in milliseconds.
struct BusyTimes {
  std::uint32_t erase_ms = 16;
  std::uint32_t flash_ms = 11;
  std::uint32_t eeprom_ms = 4;
  std::uint32_t lock_ms = 9;
};

// A self-timed operation under way. Its effect is kept back until its time
// is over, so that an access too early can spoil it simply by dropping it.
struct BusyOperation {
  enum class Kind { kNone, kChipErase, kPageWrite, kEepromWrite, kLockWrite };

  Kind kind = Kind::kNone;
  std::uint64_t done_at_microseconds = 0;
  std::uint32_t address = 0;  // page number or EEPROM address
  std::uint8_t value = 0;     // EEPROM byte or new lock byte
  std::array<std::uint8_t, kChipPageBytes> page{};

  bool UnderWay() const { return kind != Kind::kNone; }
  bool DoneBy(std::uint64_t now_microseconds) const {
    return now_microseconds >= done_at_microseconds;
  }
  // Flash bits only go from 1 to 0: a page write ANDs the page in.
  void ApplyTo(ChipMemories& memories) const;
};
