#include "sim/chip_memories.h"

#include <algorithm>

void ChipMemories::Erase() {
  std::fill(flash.begin(), flash.end(), 0xFF);
  std::fill(eeprom.begin(), eeprom.end(), 0xFF);
  lock_bits = kLockBitsUnprogrammed;
}
