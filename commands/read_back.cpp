#include "commands/read_back.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>

#include "device/memory_images.h"
#include "device/serial_instructions.h"
#include "platform/interruption.h"

namespace {

constexpr std::uint32_t kFlashWordsPerProgressStep = 100;
constexpr std::uint32_t kEepromBytesPerProgressStep = 10;
// The EEPROM has no pages; its reads go in batches of a flash page's size.
constexpr std::uint32_t kEepromBytesPerBatch = kPageSize;

void ShowProgress(Panel& panel, std::uint32_t position) {
  panel.SetGaugeProgress(static_cast<int>(position));
  panel.ProcessMessages();
}

// Reads word after word, low byte first, a page in each batch, and hands
// each byte with its address to `take`; stops after a word of which `take`
// refused a byte. Both bytes of a word are always read, whatever the first
// one gave. An interruption is looked at after every word.
template <typename TakeByte>
bool WalkFlash(Panel& panel, std::uint32_t size, TakeByte take) {
  const std::uint32_t words = size / 2;
  panel.SetGaugeMaxValue(static_cast<int>(words));
  bool matched = true;
  std::array<std::uint32_t, kPageSize> addresses{};
  for (std::uint32_t first = 0; first < 2 * words && matched && !InterruptRequested();
       first += kPageSize) {
    const std::uint32_t count = std::min(kPageSize, 2 * words - first);
    std::iota(addresses.begin(), addresses.begin() + count, first);
    ReadFlashBytes(std::span(addresses).first(count), [&](std::size_t index, std::uint8_t held) {
      const std::uint32_t address = first + static_cast<std::uint32_t>(index);
      if (!take(address, held)) {
        matched = false;
      }
      if (address % 2 == 0) {
        return true;
      }
      if (const std::uint32_t word = address / 2; word % kFlashWordsPerProgressStep == 0) {
        ShowProgress(panel, word);
      }
      return matched && !InterruptRequested();
    });
  }
  return matched;
}

// The first byte that differs; of a word whose two bytes both do, the low
// one.
template <typename ExpectedByte>
std::optional<ReadBackDifference> CompareFlash(Panel& panel, std::uint32_t size, ExpectedByte expected) {
  std::optional<ReadBackDifference> first;
  WalkFlash(panel, size, [&](std::uint32_t address, std::uint8_t held) {
    const std::uint8_t wanted = expected(address);
    if (held != wanted && !first) {
      first = ReadBackDifference{address, wanted, held};
    }
    return held == wanted;
  });
  return first;
}

}  // namespace

std::optional<ReadBackDifference> FlashDifference(Panel& panel, const std::uint8_t* image, std::uint32_t size) {
  const std::optional<ReadBackDifference> first =
      CompareFlash(panel, size, [image](std::uint32_t i) { return image[i]; });
  panel.SetGaugeProgress(0);
  return first;
}

bool RPMC(Panel& panel, const std::uint8_t* image, std::uint32_t size) {
  return !FlashDifference(panel, image, size);
}

bool RPMBC(Panel& panel, std::uint32_t size) {
  return !CompareFlash(panel, size, [](std::uint32_t) { return kErasedByte; });
}

void ReadFlash(Panel& panel, std::uint8_t* image, std::uint32_t size) {
  WalkFlash(panel, size, [image](std::uint32_t address, std::uint8_t held) {
    image[address] = held;
    return true;
  });
}

std::optional<ReadBackDifference> EepromDifference(Panel& panel, const std::uint8_t* image, std::uint32_t size) {
  panel.SetGaugeMaxValue(static_cast<int>(size));
  std::optional<ReadBackDifference> difference;
  std::array<std::uint16_t, kEepromBytesPerBatch> addresses{};
  for (std::uint32_t first = 0; first < size && !difference && !InterruptRequested();
       first += kEepromBytesPerBatch) {
    const std::uint32_t count = std::min(kEepromBytesPerBatch, size - first);
    std::iota(addresses.begin(), addresses.begin() + count, static_cast<std::uint16_t>(first));
    ReadEepromBytes(std::span(addresses).first(count), [&](std::size_t index, std::uint8_t held) {
      const std::uint32_t address = first + static_cast<std::uint32_t>(index);
      if (held != image[address]) {
        difference = ReadBackDifference{address, image[address], held};
      }
      if (address % kEepromBytesPerProgressStep == 0) {
        ShowProgress(panel, address);
      }
      return !difference && !InterruptRequested();
    });
  }
  return difference;
}

bool REMC(Panel& panel, const std::uint8_t* image, std::uint32_t size) {
  return !EepromDifference(panel, image, size);
}
