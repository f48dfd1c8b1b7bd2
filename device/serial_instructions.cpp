#include "device/serial_instructions.h"

#include <algorithm>

#include "device/line_bytes.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"

namespace {

constexpr std::uint8_t kEnableEcho = 0x53;
constexpr std::uint8_t kLockBitsBase = 0xF9;

// Sends a whole instruction and returns the byte received during its last byte.
std::uint8_t Instruction(std::uint8_t first, std::uint8_t second, std::uint8_t third,
                         std::uint8_t fourth) {
  SpiTransfer(first);
  SpiTransfer(second);
  SpiTransfer(third);
  return SpiTransfer(fourth);
}

}  // namespace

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
  PortOut(kDataRegister, kHeldBase);
  DelayMs(kPulseHeldMs);
  PortOut(kDataRegister, kResetPulseReleased);
  DelayMs(kPulseReleasedMs);
  PortOut(kDataRegister, kHeldBase);
  DelayMs(kPulseHeldAgainMs);
}

void LoadPage(const std::uint8_t* page) {
  for (std::uint32_t word = 0; word < kWordsPerPage; ++word) {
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
  Instruction(0xAC, static_cast<std::uint8_t>(kLockBitsBase | ((lock & 3) << 1)), 0xFF, 0xFF);
  DelayMs(LockBitsWaitMs(TimingClass));
}

void ReadSignature(std::uint8_t* destination) {
  for (std::uint8_t index = 0; index < 3; ++index) {
    destination[index] = Instruction(0x30, 0xFF, index, 0xFF);
  }
}

bool MatchSignature(DeviceKind kind) {
  ReadSignature(SignatureBytes);
  NoteSignatureRead();
  if (kind == kAtmega603Kind) {
    return std::equal(kAtmega603Signature.begin(), kAtmega603Signature.end(), SignatureBytes);
  }
  return SignatureBytes[0] == kAtmelCode;
}

bool ConnectDevice(DeviceKind kind) {
  if (kind != kAtmega603Kind) {
    kind = kAtmega103Kind;
  }
  EnterProgramming();
  if (!ProgrammingEnable()) {
    return false;
  }
  if (MatchSignature(kAtmega103Kind) && kind == kAtmega103Kind) {
    return true;
  }
  // A kind-2 connection decides on the second reading alone, so an
  // ATmega603 (1E 96 01) is accepted although it also passes the kind-1
  // comparison above.
  const bool atmega603 = MatchSignature(kAtmega603Kind);
  return kind == kAtmega603Kind && atmega603;
}

std::uint8_t ReadProgramMemory(std::uint16_t word_address, bool high_byte) {
  return Instruction(high_byte ? 0x28 : 0x20, static_cast<std::uint8_t>(word_address >> 8),
                     static_cast<std::uint8_t>(word_address & 0xFF), 0xFF);
}

std::uint8_t ReadEeprom(std::uint16_t byte_address) {
  return Instruction(0xA0, static_cast<std::uint8_t>(byte_address >> 8),
                     static_cast<std::uint8_t>(byte_address & 0xFF), 0xFF);
}

std::uint8_t ReadLockBits() { return Instruction(0x58, 0x00, 0x00, 0x00); }
