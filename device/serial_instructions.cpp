#include "device/serial_instructions.h"

#include <algorithm>
#include <vector>

#include "device/link.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"

namespace {

constexpr std::uint8_t kEnableEcho = 0x53;
constexpr std::uint8_t kLockBitsBase = 0xF9;
// Where in its reply an instruction gives the byte it reads.
constexpr std::size_t kReadPosition = 3;

// A page's loads, and room for its Write Program Memory Page after them.
using PageBatch = std::array<Instruction, 2 * kWordsPerPage + 1>;

Instruction ReadProgramMemoryInstruction(std::uint16_t word_address, bool high_byte) {
  return {static_cast<std::uint8_t>(high_byte ? 0x28 : 0x20),
          static_cast<std::uint8_t>(word_address >> 8),
          static_cast<std::uint8_t>(word_address & 0xFF), 0xFF};
}

Instruction ReadEepromInstruction(std::uint16_t byte_address) {
  return {0xA0, static_cast<std::uint8_t>(byte_address >> 8),
          static_cast<std::uint8_t>(byte_address & 0xFF), 0xFF};
}

Instruction WritePageInstruction(std::uint8_t address_high, std::uint8_t address_low) {
  return {0x4C, address_high, address_low, 0xFF};
}

// Fills the batch's first 256 instructions with the page's words, low byte
// first.
void PutPageLoads(const std::uint8_t* page, PageBatch& batch) {
  for (std::uint32_t word = 0; word < kWordsPerPage; ++word) {
    const auto index = static_cast<std::uint8_t>(word);
    batch[2 * word] = {0x40, 0xFF, index, page[2 * word]};
    batch[2 * word + 1] = {0x48, 0xFF, index, page[2 * word + 1]};
  }
}

void SendOne(const Instruction& instruction) { InstalledLink().Send({&instruction, 1}); }

Reply ExchangeOne(const Instruction& instruction) {
  Reply reply{};
  InstalledLink().Exchange({&instruction, 1}, [&reply](std::size_t, const Reply& received) {
    reply = received;
    return true;
  });
  return reply;
}

std::uint8_t ReadOne(const Instruction& instruction) {
  return ExchangeOne(instruction)[kReadPosition];
}

// One batch of reads; `take` gets the byte each gives.
void ReadAll(std::span<const Instruction> reads, const ByteTaker& take) {
  InstalledLink().Exchange(reads, [&take](std::size_t index, const Reply& reply) {
    return take(index, reply[kReadPosition]);
  });
}

}  // namespace

bool ProgrammingEnable() { return ExchangeOne({0xAC, 0x53, 0xFF, 0xFF})[2] == kEnableEcho; }

void ChipErase() {
  SendOne({0xAC, 0x80, 0xFF, 0xFF});
  DelayMs(EraseWaitMs(TimingClass));
  Link& link = InstalledLink();
  link.SetLines(LineState::kHeld);
  DelayMs(kPulseHeldMs);
  link.SetLines(LineState::kResetReleased);
  DelayMs(kPulseReleasedMs);
  link.SetLines(LineState::kHeld);
  DelayMs(kPulseHeldAgainMs);
}

void LoadPage(const std::uint8_t* page) {
  PageBatch batch;
  PutPageLoads(page, batch);
  InstalledLink().Send(std::span(batch).first(2 * kWordsPerPage));
}

void WritePage(std::uint8_t address_high, std::uint8_t address_low) {
  SendOne(WritePageInstruction(address_high, address_low));
  DelayMs(PageWriteWaitMs(TimingClass));
}

void ProgramPage(const std::uint8_t* page, std::uint8_t address_high, std::uint8_t address_low) {
  PageBatch batch;
  PutPageLoads(page, batch);
  batch.back() = WritePageInstruction(address_high, address_low);
  InstalledLink().Send(batch);
  DelayMs(PageWriteWaitMs(TimingClass));
}

void WriteLockBits(int lock) {
  SendOne({0xAC, static_cast<std::uint8_t>(kLockBitsBase | ((lock & 3) << 1)), 0xFF, 0xFF});
  DelayMs(LockBitsWaitMs(TimingClass));
}

void ReadSignature(std::uint8_t* destination) {
  std::array<Instruction, 3> reads{};
  for (std::uint8_t index = 0; index < reads.size(); ++index) {
    reads[index] = {0x30, 0xFF, index, 0xFF};
  }
  ReadAll(reads, [destination](std::size_t index, std::uint8_t byte) {
    destination[index] = byte;
    return true;
  });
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
  return ReadOne(ReadProgramMemoryInstruction(word_address, high_byte));
}

std::uint8_t ReadEeprom(std::uint16_t byte_address) {
  return ReadOne(ReadEepromInstruction(byte_address));
}

std::uint8_t ReadLockBits() { return ReadOne({0x58, 0x00, 0x00, 0x00}); }

void ReadFlashBytes(std::span<const std::uint32_t> byte_addresses, const ByteTaker& take) {
  std::vector<Instruction> reads(byte_addresses.size());
  std::transform(byte_addresses.begin(), byte_addresses.end(), reads.begin(),
                 [](std::uint32_t address) {
                   return ReadProgramMemoryInstruction(static_cast<std::uint16_t>(address / 2),
                                                       (address & 1) != 0);
                 });
  ReadAll(reads, take);
}

void ReadEepromBytes(std::span<const std::uint16_t> byte_addresses, const ByteTaker& take) {
  std::vector<Instruction> reads(byte_addresses.size());
  std::transform(byte_addresses.begin(), byte_addresses.end(), reads.begin(),
                 ReadEepromInstruction);
  ReadAll(reads, take);
}
