#include "tests/support/recording_backend.h"

#include <cstdio>

void RecordingBackend::Write(std::uint16_t address, std::uint8_t value) {
  accesses_.push_back({'W', address, value});
}

std::uint8_t RecordingBackend::Read(std::uint16_t address) {
  std::uint8_t status = idle_status_;
  if (!scripted_status_.empty()) {
    status = scripted_status_.front();
    scripted_status_.pop_front();
  }
  accesses_.push_back({'R', address, status});
  return status;
}

void RecordingBackend::QueueReceivedByte(std::uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    QueueStatus(((byte >> bit) & 1) != 0 ? 0x40 : 0x00);
  }
}

std::vector<std::uint8_t> RecordingBackend::Writes() const {
  std::vector<std::uint8_t> writes;
  for (const Access& access : accesses_) {
    if (access.kind == 'W') {
      writes.push_back(access.value);
    }
  }
  return writes;
}

std::uint8_t RecordingBackend::LastWrite() const {
  for (auto it = accesses_.rbegin(); it != accesses_.rend(); ++it) {
    if (it->kind == 'W') {
      return it->value;
    }
  }
  return 0;
}

std::vector<std::uint8_t> RecordingBackend::SentBytes() const {
  std::vector<std::uint8_t> bytes;
  std::uint8_t previous = 0;
  std::uint8_t current = 0;
  int bits = 0;
  for (const Access& access : accesses_) {
    if (access.kind != 'W') {
      continue;
    }
    const bool rising = (previous & 0x40) == 0 && (access.value & 0x40) != 0;
    previous = access.value;
    if (!rising) {
      continue;
    }
    current = static_cast<std::uint8_t>((current << 1) | ((access.value >> 5) & 1));
    if (++bits == 8) {
      bytes.push_back(current);
      current = 0;
      bits = 0;
    }
  }
  return bytes;
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    if (!text.empty()) {
      text += ' ';
    }
    text += digits;
  }
  return text;
}
