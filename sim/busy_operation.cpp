#include "sim/busy_operation.h"

void BusyOperation::ApplyTo(ChipMemories& memories) const {
  switch (kind) {
    case Kind::kNone:
      break;
    case Kind::kChipErase:
      memories.Erase();
      break;
    case Kind::kPageWrite: {
      std::uint8_t* flash = memories.flash.data() + static_cast<std::size_t>(address) * kChipPageBytes;
      for (std::size_t i = 0; i < kChipPageBytes; ++i) {
        flash[i] &= page[i];
      }
      break;
    }
    case Kind::kEepromWrite:
      memories.eeprom[address] = value;
      break;
    case Kind::kLockWrite:
      memories.lock_bits &= value;
      break;
  }
}
