#pragma once

#include <cstdint>
#include <string>

// An image as Intel HEX text that ReadUpgradeFile loads back into an erased
// FlashImage byte for byte: data records of 16 bytes at addresses that are
// multiples of 16, the records that would hold only 0xFF left out (erased
// flash reads 0xFF), an extended segment address record (type 02) before
// the first record of each further 64 KiB, the end record last, every
// line ended by CR-LF.
std::string IntelHexText(const std::uint8_t* image, std::uint32_t size);
