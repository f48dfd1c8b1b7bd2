#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "device/port_backend.h"

// A port that remembers every access and answers status reads from a script
// (then from a constant), so tests can check the exact line sequence.
class RecordingBackend final : public PortBackend {
 public:
  struct Access {
    char kind;  // 'W' or 'R'
    std::uint16_t address;
    std::uint8_t value;
    bool operator==(const Access&) const = default;
  };

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override;

  void QueueStatus(std::uint8_t status) { scripted_status_.push_back(status); }
  // Queues the status reads that make SpiTransfer receive `byte`, MSB first.
  void QueueReceivedByte(std::uint8_t byte);
  void SetIdleStatus(std::uint8_t status) { idle_status_ = status; }

  const std::vector<Access>& accesses() const { return accesses_; }
  std::vector<std::uint8_t> Writes() const;
  std::uint8_t LastWrite() const;
  // The bytes sent with SpiTransfer, decoded from the MOSI level at each
  // rising SCK edge.
  std::vector<std::uint8_t> SentBytes() const;
  void Clear() { accesses_.clear(); }

 private:
  std::vector<Access> accesses_;
  std::deque<std::uint8_t> scripted_status_;
  std::uint8_t idle_status_ = 0x00;
};

std::string HexBytes(const std::vector<std::uint8_t>& bytes);
