#include "sim/state_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/replacing_file.h"

namespace {

Error ReadFailure(const std::string& path, int error_number, std::string reason = {}) {
  return {Error::Kind::ReadStateFile, path, error_number, std::move(reason)};
}

bool IsLockByte(std::uint8_t byte) { return (byte | kLockBitsMask) == kLockBitsUnprogrammed; }

}  // namespace

std::optional<Error> ReadStateFile(const std::string& path, ChipMemories& memories) {
  const Opening<RegularFile> opened = OpenRegularFile(path, Error::Kind::ReadStateFile);
  if (opened.error && opened.error->error_number == ENOENT) {
    memories.Erase();
    return std::nullopt;
  }
  if (opened.error) {
    return opened.error;
  }
  if (opened.opened->size != kStateFileBytes) {
    return ReadFailure(path, 0,
                       "it is " + std::to_string(opened.opened->size) +
                           " bytes long, but a state file holds exactly " +
                           std::to_string(kStateFileBytes) + " bytes: flash, EEPROM, lock byte");
  }
  std::vector<std::uint8_t> bytes(kStateFileBytes);
  errno = 0;
  if (!ReadFully(opened.opened->file.Get(), bytes.data(), bytes.size())) {
    return errno != 0 ? ReadFailure(path, errno)
                      : ReadFailure(path, 0, "it became shorter while being read");
  }
  const std::uint8_t lock_byte = bytes.back();
  if (!IsLockByte(lock_byte)) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "0x%02X", lock_byte);
    return ReadFailure(path, 0,
                       std::string("it ends in the lock byte ") + hex +
                           ", which no chip holds: only 0xFF, 0xFD, 0xFB and 0xF9 are possible");
  }
  const auto eeprom_begin = bytes.begin() + kChipFlashBytes;
  memories.flash.assign(bytes.begin(), eeprom_begin);
  memories.eeprom.assign(eeprom_begin, eeprom_begin + kChipEepromBytes);
  memories.lock_bits = lock_byte;
  return std::nullopt;
}

std::optional<Error> WriteStateFile(const std::string& path, const ChipMemories& memories) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kStateFileBytes);
  bytes.insert(bytes.end(), memories.flash.begin(), memories.flash.end());
  bytes.insert(bytes.end(), memories.eeprom.begin(), memories.eeprom.end());
  bytes.push_back(memories.lock_bits);

  return WriteReplacingFile(path, bytes.data(), bytes.size(), Error::Kind::SaveStateFile);
}
