#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "device/waits.h"

// The ATmega103 serial programming instructions the tool sends, four bytes
// each, through the installed link (link.h): one at a time, or in batches
// where many go together. They expect the target to be in programming mode.

// Which signature a connection expects: 1 the ATmega103, 2 the ATmega603;
// any other value is taken as 1.
using DeviceKind = std::uint8_t;
inline constexpr DeviceKind kAtmega103Kind = 1;
inline constexpr DeviceKind kAtmega603Kind = 2;

// Signature byte 0 of every Atmel part; a kind-1 match looks at it alone.
inline constexpr std::uint8_t kAtmelCode = 0x1E;
inline constexpr std::array<std::uint8_t, 3> kAtmega603Signature{kAtmelCode, 0x96, 0x01};

// The lock value that programs both lock bits, as the upgrade ends.
inline constexpr int kLockBothBits = 0;
// The lock bits as Read Lock Bits gives them: a 0 bit is programmed. LB1
// stops writing flash and EEPROM, LB2 as well reading them.
inline constexpr std::uint8_t kLockBitLB1 = 0x02;
inline constexpr std::uint8_t kLockBitLB2 = 0x04;

// True when the target echoes 0x53 while the third byte is sent.
bool ProgrammingEnable();

// Erases flash and EEPROM, waits, then pulses /RES; the target is left held
// in reset and must be enabled again.
void ChipErase();

// Sends the 128 words of one 256-byte page into the target's page buffer.
void LoadPage(const std::uint8_t* page);

// Commits the page buffer at the given page word address and waits.
void WritePage(std::uint8_t address_high, std::uint8_t address_low);

// LoadPage and WritePage as one batch of 257 instructions, then the wait.
void ProgramPage(const std::uint8_t* page, std::uint8_t address_high, std::uint8_t address_low);

// Only bits 0 and 1 of `lock` count; a 0 bit programs that lock bit.
void WriteLockBits(int lock);

// Reads the three signature bytes into destination[0..2].
void ReadSignature(std::uint8_t* destination);

// Reads the signature anew into SignatureBytes and compares it with `kind`.
bool MatchSignature(DeviceKind kind);

// Enters programming mode again, enables and identifies the target. Does not
// release it.
bool ConnectDevice(DeviceKind kind);

std::uint8_t ReadProgramMemory(std::uint16_t word_address, bool high_byte);
std::uint8_t ReadEeprom(std::uint16_t byte_address);

// The lock bits, read back to confirm them (58 00 00 00).
std::uint8_t ReadLockBits();

// Takes the byte read at `index` of a batch of reads; false ends the batch:
// nothing after it is read, or (on a link that sent the whole batch) taken.
using ByteTaker = std::function<bool(std::size_t index, std::uint8_t byte)>;

// Reads the flash bytes at the given byte addresses (an odd one is the high
// byte of its word) in one batch, in that order.
void ReadFlashBytes(std::span<const std::uint32_t> byte_addresses, const ByteTaker& take);
// The same for EEPROM bytes.
void ReadEepromBytes(std::span<const std::uint16_t> byte_addresses, const ByteTaker& take);
