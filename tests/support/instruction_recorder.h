#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "device/port_backend.h"

// Sits between the adapter and a target and decodes the bytes sent on MOSI
// into four-byte instructions, without keeping every access.
class InstructionRecorder final : public PortBackend {
 public:
  using Frame = std::array<std::uint8_t, 4>;

  explicit InstructionRecorder(PortBackend& target) : target_(target) {}

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override { return target_.Read(address); }

  const std::vector<Frame>& frames() const { return frames_; }
  int Count(std::uint8_t first_byte) const;
  std::uint8_t last_write() const { return last_write_; }
  void Clear() { frames_.clear(); }

 private:
  PortBackend& target_;
  std::vector<Frame> frames_;
  Frame pending_{};
  int pending_bytes_ = 0;
  int pending_bits_ = 0;
  std::uint8_t shifting_ = 0;
  std::uint8_t last_write_ = 0;
};
