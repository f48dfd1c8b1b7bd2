#pragma once

#include <cstdint>

// STK500 version 1 as the ISP sketch speaks it (Atmel's AVR061): a command
// byte, its arguments, then kCrcEop; a reply kInSync, its bytes, then kOk.
namespace stk500 {

inline constexpr std::uint8_t kCrcEop = 0x20;
inline constexpr std::uint8_t kInSync = 0x14;
inline constexpr std::uint8_t kOk = 0x10;

inline constexpr std::uint8_t kGetSync = 0x30;          // '0'
inline constexpr std::uint8_t kGetSignOn = 0x31;        // '1': "AVR ISP"
inline constexpr std::uint8_t kGetParameter = 0x41;     // 'A' PARAMETER
inline constexpr std::uint8_t kSetDevice = 0x42;        // 'B' and 20 bytes
inline constexpr std::uint8_t kEnterProgramming = 0x50; // 'P'
inline constexpr std::uint8_t kLeaveProgramming = 0x51; // 'Q'
inline constexpr std::uint8_t kLoadAddress = 0x55;      // 'U' LOW HIGH: a word address
inline constexpr std::uint8_t kUniversal = 0x56;        // 'V' and four bytes: the fourth's reply
inline constexpr std::uint8_t kProgramPage = 0x64;      // 'd' HIGH LOW MEMORY and the bytes
inline constexpr std::uint8_t kReadPage = 0x74;         // 't' HIGH LOW MEMORY

inline constexpr std::uint8_t kFlashMemory = 'F';
inline constexpr std::uint8_t kEepromMemory = 'E';

inline constexpr std::uint8_t kSoftwareMajor = 0x81;
inline constexpr std::uint8_t kSoftwareMinor = 0x82;

inline constexpr char kSketchSignOn[] = "AVR ISP";

// Set Device's bytes: the sizes (big-endian) are all the sketch uses.
inline constexpr int kSetDeviceBytes = 20;

}  // namespace stk500
