#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cables/spidev/spi_bus.h"
#include "cables/spidev/spidev_link.h"
#include "device/port_backend.h"
#include "device/port_wiring.h"
#include "platform/virtual_clock.h"
#include "tests/support/fake_gpio_chip.h"

// An SPI bus of our own for tests and benchmarks. Given a port (the
// simulated chip), it clocks each message into it bit by bit in mode 0, as
// the controller would: MOSI set while SCK is low, MISO read, SCK up (the
// chip samples), SCK down; /RES as the reset line's record holds it. On a
// virtual clock each bit takes its period at the speed taken, and each
// message `message_microseconds` before its bits: the kernel's cost of an
// ioctl. It refuses, with EMSGSIZE and sending nothing, a message that the
// kernel would: more transfers than an ioctl carries, or more than the
// buffer holds of either direction at the largest DMA alignment.
class FakeSpiBus final : public SpiBus {
 public:
  struct Record {
    std::size_t buffer_bytes = 4096;
    int mode_error = 0;   // the refusal of each setting; 0: taken
    int words_error = 0;
    int speed_error = 0;
    std::uint32_t fastest_hz = 0;  // the speed the controller gives at most; 0: any
    std::uint32_t speed_hz = 0;    // as taken
    std::uint64_t message_microseconds = 0;
    int failing_message = 0;  // the first Transfer that fails, counted from 1; 0 for none
    std::vector<std::size_t> messages;  // the transfers of each message sent
    std::uint64_t bits = 0;
    bool closed = false;
  };

  FakeSpiBus(Record& record, PortBackend* target = nullptr, VirtualClock* clock = nullptr,
             const FakeGpioChip::Record* reset = nullptr)
      : record_(record), target_(target), clock_(clock), reset_(reset) {}
  FakeSpiBus(const FakeSpiBus&) = delete;
  FakeSpiBus& operator=(const FakeSpiBus&) = delete;
  ~FakeSpiBus() override { record_.closed = true; }

  int SetMode0() override { return record_.mode_error; }
  int SetEightBitWords() override { return record_.words_error; }
  int SetSpeed(std::uint32_t hz, std::uint32_t& taken) override {
    if (record_.speed_error != 0) {
      return record_.speed_error;
    }
    record_.speed_hz = record_.fastest_hz != 0 && hz > record_.fastest_hz ? record_.fastest_hz : hz;
    taken = record_.speed_hz;
    return 0;
  }
  std::size_t BufferBytes() override { return record_.buffer_bytes; }

  int Transfer(std::span<const Instruction> instructions, std::span<Reply> replies) override {
    if (instructions.size() > kMostTransfersPerMessage ||
        instructions.size() * kBufferBytesPerTransfer > record_.buffer_bytes) {
      return EMSGSIZE;
    }
    if (record_.failing_message != 0 &&
        static_cast<int>(record_.messages.size()) + 1 >= record_.failing_message) {
      return EIO;
    }
    record_.messages.push_back(instructions.size());
    Pass(record_.message_microseconds * 1000);
    for (std::size_t i = 0; i < instructions.size(); ++i) {
      for (std::size_t position = 0; position < instructions[i].size(); ++position) {
        const std::uint8_t in = Clock8(instructions[i][position]);
        if (!replies.empty()) {
          replies[i][position] = in;
        }
      }
    }
    return 0;
  }

 private:
  std::uint8_t Clock8(std::uint8_t out) {
    std::uint8_t in = 0;
    const std::uint8_t reset =
        reset_ != nullptr && reset_->levels[0] != 0 ? kResetLine : std::uint8_t{0};
    const std::uint64_t half_bit_nanoseconds =
        record_.speed_hz != 0 ? 500'000'000ULL / record_.speed_hz : 0;
    for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
      ++record_.bits;
      if (target_ == nullptr) {
        continue;
      }
      const auto lines = static_cast<std::uint8_t>(reset | ((out & mask) != 0 ? kMosiLine : 0));
      target_->Write(kDataRegister, lines);
      if ((target_->Read(kStatusRegister) & kMisoBit) != 0) {
        in |= mask;
      }
      Pass(half_bit_nanoseconds);
      target_->Write(kDataRegister, lines | kClockLine);
      Pass(half_bit_nanoseconds);
      target_->Write(kDataRegister, lines);
    }
    // SCK and MOSI idle low between words.
    if (target_ != nullptr) {
      target_->Write(kDataRegister, reset);
    }
    return in;
  }

  void Pass(std::uint64_t nanoseconds) {
    if (clock_ == nullptr) {
      return;
    }
    owed_nanoseconds_ += nanoseconds;
    clock_->Advance(owed_nanoseconds_ / 1000);
    owed_nanoseconds_ %= 1000;
  }

  Record& record_;
  PortBackend* target_;
  VirtualClock* clock_;
  const FakeGpioChip::Record* reset_;
  std::uint64_t owed_nanoseconds_ = 0;
};

// An opener that hands out a FakeSpiBus on `record`, clocking into
// `target` on `clock` with /RES from `reset`.
inline SpiBusOpener FakeSpiOpener(FakeSpiBus::Record& record, PortBackend* target = nullptr,
                                  VirtualClock* clock = nullptr,
                                  const FakeGpioChip::Record* reset = nullptr) {
  return [&record, target, clock, reset](const std::string&) -> Opening<SpiBus> {
    return {std::make_unique<FakeSpiBus>(record, target, clock, reset), std::nullopt};
  };
}
