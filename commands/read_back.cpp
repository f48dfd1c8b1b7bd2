#include "commands/read_back.h"

#include "device/io/interruption.h"
#include "device/memory_images.h"
#include "device/serial_instructions.h"

namespace {

constexpr std::uint32_t kFlashWordsPerProgressStep = 100;
constexpr std::uint32_t kEepromBytesPerProgressStep = 10;

void ShowProgress(Panel& panel, std::uint32_t position) {
  panel.SetGaugeProgress(static_cast<int>(position));
  panel.ProcessMessages();
}

// Reads word after word, low byte first, and hands each byte with its
// address to `take`; stops after a word of which `take` refused a byte. Both
// bytes of a word are always read, whatever the first one gave.
template <typename TakeByte>
bool WalkFlash(Panel& panel, std::uint32_t size, TakeByte take) {
  const std::uint32_t words = size / 2;
  panel.SetGaugeMaxValue(static_cast<int>(words));
  bool matched = true;
  for (std::uint32_t word = 0; word < words && matched && !InterruptRequested(); ++word) {
    const auto address = static_cast<std::uint16_t>(word);
    if (!take(2 * word, ReadProgramMemory(address, false))) {
      matched = false;
    }
    if (!take(2 * word + 1, ReadProgramMemory(address, true))) {
      matched = false;
    }
    if (word % kFlashWordsPerProgressStep == 0) {
      ShowProgress(panel, word);
    }
  }
  return matched;
}

template <typename ExpectedByte>
bool CompareFlash(Panel& panel, std::uint32_t size, ExpectedByte expected) {
  return WalkFlash(panel, size,
                   [&expected](std::uint32_t address, std::uint8_t held) { return held == expected(address); });
}

}  // namespace

bool RPMC(Panel& panel, const std::uint8_t* image, std::uint32_t size) {
  const bool matched = CompareFlash(panel, size, [image](std::uint32_t i) { return image[i]; });
  panel.SetGaugeProgress(0);
  return matched;
}

bool RPMBC(Panel& panel, std::uint32_t size) {
  return CompareFlash(panel, size, [](std::uint32_t) { return kErasedByte; });
}

void ReadFlash(Panel& panel, std::uint8_t* image, std::uint32_t size) {
  WalkFlash(panel, size, [image](std::uint32_t address, std::uint8_t held) {
    image[address] = held;
    return true;
  });
}

bool REMC(Panel& panel, const std::uint8_t* image, std::uint32_t size) {
  panel.SetGaugeMaxValue(static_cast<int>(size));
  bool matched = true;
  for (std::uint32_t address = 0; address < size && matched && !InterruptRequested(); ++address) {
    if (ReadEeprom(static_cast<std::uint16_t>(address)) != image[address]) {
      matched = false;
    }
    if (address % kEepromBytesPerProgressStep == 0) {
      ShowProgress(panel, address);
    }
  }
  return matched;
}
