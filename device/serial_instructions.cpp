#include "device/serial_instructions.h"

#include "device/memory_images.h"
#include "device/port_adapter.h"

namespace {

constexpr std::uint8_t kEnableEcho = 0x53;
constexpr std::uint8_t kAtmelCode = 0x1E;
constexpr std::uint8_t kResetHeld = 0x87;
constexpr std::uint8_t kResetReleased = 0x97;
constexpr int kWordsPerPage = 128;

constexpr DeviceKind kAtmega103 = 1;
constexpr DeviceKind kAtmega603 = 2;

// Sends a whole instruction and returns the byte received during its last byte.
std::uint8_t Instruction(std::uint8_t first, std::uint8_t second, std::uint8_t third,
                         std::uint8_t fourth) {
  SpiTransfer(first);
  SpiTransfer(second);
  SpiTransfer(third);
  return SpiTransfer(fourth);
}

}  // namespace

std::uint32_t EraseWaitMs(int timing_class) {
  switch (timing_class) {
    case 3:
      return 96;
    case 4:
      return 80;
    case 5:
      return 52;
    default:
      return 120;
  }
}

std::uint32_t PageWriteWaitMs(int timing_class) {
  switch (timing_class) {
    case 3:
      return 48;
    case 4:
      return 40;
    case 5:
      return 26;
    default:
      return 60;
  }
}

bool ProgrammingEnable() {
  SpiTransfer(0xAC);
  SpiTransfer(0x53);
  const std::uint8_t echo = SpiTransfer(0xFF);
  SpiTransfer(0xFF);
  return echo == kEnableEcho;
}

void ChipErase() {
  Instruction(0xAC, 0x80, 0xFF, 0xFF);
  DelayMs(EraseWaitMs(TimingClass));
  PortOut(kDataRegister, kResetHeld);
  DelayMs(5);
  PortOut(kDataRegister, kResetReleased);
  DelayMs(10);
  PortOut(kDataRegister, kResetHeld);
  DelayMs(20);
}

void LoadPage(const std::uint8_t* page) {
  for (int word = 0; word < kWordsPerPage; ++word) {
    const auto index = static_cast<std::uint8_t>(word);
    Instruction(0x40, 0xFF, index, page[2 * word]);
    Instruction(0x48, 0xFF, index, page[2 * word + 1]);
  }
}

void WritePage(std::uint8_t address_high, std::uint8_t address_low) {
  Instruction(0x4C, address_high, address_low, 0xFF);
  DelayMs(PageWriteWaitMs(TimingClass));
}

void WriteLockBits(int lock) {
  Instruction(0xAC, static_cast<std::uint8_t>(0xF9 | ((lock & 3) << 1)), 0xFF, 0xFF);
  // The chip takes several milliseconds to program its lock bits, and the
  // upgrade releases /RES right after this: without the wait a chip could
  // be left unlocked while the upgrade reports success.
  DelayMs(PageWriteWaitMs(TimingClass));
}

void ReadSignature(std::uint8_t* destination) {
  for (std::uint8_t index = 0; index < 3; ++index) {
    destination[index] = Instruction(0x30, 0xFF, index, 0xFF);
  }
}

bool MatchSignature(DeviceKind kind) {
  ReadSignature(SignatureBytes);
  if (kind == kAtmega603) {
    return SignatureBytes[0] == kAtmelCode && SignatureBytes[1] == 0x96 && SignatureBytes[2] == 0x01;
  }
  return SignatureBytes[0] == kAtmelCode;
}

bool ConnectDevice(DeviceKind kind) {
  if (kind != kAtmega603) {
    kind = kAtmega103;
  }
  EnterProgramming();
  if (!ProgrammingEnable()) {
    return false;
  }
  if (MatchSignature(kAtmega103) && kind == kAtmega103) {
    return true;
  }
  // A kind-2 connection decides on the second reading alone, so an
  // ATmega603 (1E 96 01) is accepted although it also passes the kind-1
  // comparison above.
  const bool atmega603 = MatchSignature(kAtmega603);
  return kind == kAtmega603 && atmega603;
}

std::uint8_t ReadProgramMemory(std::uint16_t word_address, bool high_byte) {
  return Instruction(high_byte ? 0x28 : 0x20, static_cast<std::uint8_t>(word_address >> 8),
                     static_cast<std::uint8_t>(word_address & 0xFF), 0xFF);
}

std::uint8_t ReadEeprom(std::uint16_t byte_address) {
  return Instruction(0xA0, static_cast<std::uint8_t>(byte_address >> 8),
                     static_cast<std::uint8_t>(byte_address & 0xFF), 0xFF);
}
