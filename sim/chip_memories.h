#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What the simulated ATmega103 keeps across resets and power cycles.

inline constexpr std::size_t kChipFlashBytes = 131072;
inline constexpr std::size_t kChipEepromBytes = 4096;
inline constexpr std::size_t kChipPageBytes = 256;  // 128 program words

// The lock byte as the second byte of Write Lock Bits leaves it:
// 1111 1 LB2 LB1 1, a 0 meaning programmed.
inline constexpr std::uint8_t kLockBitsUnprogrammed = 0xFF;
inline constexpr std::uint8_t kLockBit1 = 0x02;
inline constexpr std::uint8_t kLockBit2 = 0x04;
inline constexpr std::uint8_t kLockBitsMask = kLockBit1 | kLockBit2;

struct ChipMemories {
  std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kChipFlashBytes, 0xFF);
  std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(kChipEepromBytes, 0xFF);
  std::uint8_t lock_bits = kLockBitsUnprogrammed;

  // Mode 2 and up (LB1 programmed): flash and EEPROM no longer change.
  bool WriteProtected() const { return (lock_bits & kLockBit1) == 0; }
  // Mode 3 (both programmed): their content is no longer given out either.
  bool ReadProtected() const { return (lock_bits & kLockBitsMask) == 0; }

  // What Chip Erase leaves: everything 0xFF, lock bits cleared.
  void Erase();
};
