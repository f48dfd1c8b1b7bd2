#pragma once

#include <cstdint>
#include <optional>

#include "device/port_backend.h"
#include "platform/clock.h"
#include "platform/interruption.h"
#include "platform/virtual_clock.h"
#include "tests/support/instruction_recorder.h"

// A signal that arrives a given virtual time after the chip was sent the
// n-th instruction with the given first byte (and second byte, when given),
// as Ctrl+C in the middle of a wait would. It stands between the adapter and
// the recorder as the port, and in front of the virtual clock as the clock:
// the time is looked at on every access, reading and sleep, and a sleep
// that the signal falls in ends there, as a real one would. The request is
// withdrawn when it goes.
class SignalAfterInstruction final : public PortBackend, public Clock {
 public:
  struct When {
    std::uint8_t first_byte = 0;
    std::optional<std::uint8_t> second_byte = std::nullopt;
    int occurrence = 1;                   // 1: the first such instruction
    std::uint64_t after_microseconds = 0;  // counted from the end of the instruction
    int signal_number = 0;
  };

  SignalAfterInstruction(InstructionRecorder& recorder, VirtualClock& clock, const When& when)
      : recorder_(recorder), clock_(clock), when_(when) {}
  SignalAfterInstruction(const SignalAfterInstruction&) = delete;
  SignalAfterInstruction& operator=(const SignalAfterInstruction&) = delete;
  ~SignalAfterInstruction() override { RequestInterruption(0); }

  void Write(std::uint16_t address, std::uint8_t value) override {
    recorder_.Write(address, value);
    Look();
  }
  std::uint8_t Read(std::uint16_t address) override {
    const std::uint8_t value = recorder_.Read(address);
    Look();
    return value;
  }

  std::uint32_t Milliseconds() override {
    const std::uint32_t now = clock_.Milliseconds();
    Look();
    return now;
  }
  std::uint64_t Microseconds() override { return clock_.Microseconds(); }
  void WaitMicroseconds(std::uint32_t microseconds) override {
    clock_.WaitMicroseconds(microseconds);
    Look();
  }
  void Sleep(std::uint32_t milliseconds) override {
    const std::uint64_t until = clock_.Microseconds() + std::uint64_t{milliseconds} * 1000;
    if (arrives_at_ && !sent_ && *arrives_at_ < until) {
      clock_.Advance(*arrives_at_ > clock_.Microseconds() ? *arrives_at_ - clock_.Microseconds() : 0);
    } else {
      clock_.Sleep(milliseconds);
    }
    Look();
  }

  // The virtual time the signal arrived at, once it has.
  std::optional<std::uint64_t> SentAt() const { return sent_ ? arrives_at_ : std::nullopt; }

 private:
  void Look() {
    if (sent_) {
      return;
    }
    if (!arrives_at_) {
      while (seen_ < recorder_.frames().size()) {
        const InstructionRecorder::Frame& frame = recorder_.frames()[seen_++];
        if (frame[0] == when_.first_byte &&
            (!when_.second_byte || frame[1] == *when_.second_byte) &&
            ++matches_ == when_.occurrence) {
          arrives_at_ = clock_.Microseconds() + when_.after_microseconds;
          break;
        }
      }
    }
    if (arrives_at_ && clock_.Microseconds() >= *arrives_at_) {
      sent_ = true;
      RequestInterruption(when_.signal_number);
    }
  }

  InstructionRecorder& recorder_;
  VirtualClock& clock_;
  When when_;
  std::size_t seen_ = 0;
  int matches_ = 0;
  std::optional<std::uint64_t> arrives_at_;
  bool sent_ = false;
};
