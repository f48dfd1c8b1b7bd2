#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cables/ftdi_bus.h"
#include "cables/ftdi_settings.h"
#include "device/port_backend.h"
#include "device/port_wiring.h"
#include "platform/virtual_clock.h"

// An FTDI chip of our own for tests, wired to a port (the simulated chip)
// by `wiring`: in bit-bang mode each byte written drives the pins, the
// sample before it queued for the host, as synchronous bit-bang does; in
// MPSSE mode it carries out the opcodes the link sends. Time is the USB
// model's, on the virtual clock: each call is one transfer (1 ms on the
// full-speed FT232R, 125 us on the high-speed chips), and every byte or bit
// the pins see takes what the chip's clock gives it. A host that lets more
// samples wait than the chip holds stalls it: that write fails. It can go
// away in the middle of a run: from a given transfer on, every call fails.
class FakeFtdiChip final : public FtdiChip {
 public:
  static constexpr std::uint64_t kFullSpeedTransferUs = 1000;
  static constexpr std::uint64_t kHighSpeedTransferUs = 125;

  struct Record {
    FtdiChipType type = FtdiChipType::kFt232R;
    FtdiPins wiring{.reset = 4, .clock = 0, .mosi = 2, .miso = 1};
    std::size_t towards_host = 256;  // the chip's buffer of replies
    FtdiBitMode mode = FtdiBitMode::kReset;
    std::vector<FtdiBitMode> modes;  // every mode set, in order
    std::uint8_t outputs = 0;
    std::uint8_t levels = 0;
    std::uint32_t baud = 0;
    std::uint8_t latency_ms = 16;
    std::uint16_t divisor = 0;
    bool divide_by_5 = true;
    double fastest_sck_hz = 0;
    int transfers = 0;         // every call, the control ones too
    int failing_transfer = 0;  // the first call that fails, from 1; 0: none
    int stalls = 0;
    std::vector<std::uint8_t> unknown_opcodes;
    bool closed = false;
  };

  FakeFtdiChip(Record& record, PortBackend* target, VirtualClock* clock)
      : record_(record), target_(target), clock_(clock) {}
  FakeFtdiChip(const FakeFtdiChip&) = delete;
  FakeFtdiChip& operator=(const FakeFtdiChip&) = delete;
  ~FakeFtdiChip() override { record_.closed = true; }

  std::optional<Error> SetBitMode(std::uint8_t outputs, FtdiBitMode mode) override {
    if (!Transfer()) {
      return Gone();
    }
    record_.mode = mode;
    record_.modes.push_back(mode);
    record_.outputs = mode == FtdiBitMode::kReset ? 0 : outputs;
    samples_.clear();
    Drive();
    return std::nullopt;
  }
  std::optional<Error> SetBaudRate(std::uint32_t baud) override {
    return Control([&] { record_.baud = baud; });
  }
  std::optional<Error> SetLatencyTimer(std::uint8_t milliseconds) override {
    return Control([&] { record_.latency_ms = milliseconds; });
  }
  std::optional<Error> Purge() override {
    return Control([&] { samples_.clear(); });
  }

  std::optional<Error> Write(std::span<const std::uint8_t> bytes) override {
    if (!Transfer()) {
      return Gone();
    }
    if (record_.mode == FtdiBitMode::kSyncBitbang) {
      for (const std::uint8_t byte : bytes) {
        samples_.push_back(Sample());
        record_.levels = byte;
        Drive();
        Pass(1.0 / (16.0 * record_.baud));
      }
    } else if (record_.mode == FtdiBitMode::kMpsse) {
      Interpret(bytes);
    }
    if (samples_.size() > record_.towards_host) {
      ++record_.stalls;
      return Error{Error::Kind::Cable, {}, ETIMEDOUT, {}};
    }
    return std::nullopt;
  }

  std::optional<Error> Read(std::span<std::uint8_t> bytes) override {
    if (!Transfer()) {
      return Gone();
    }
    if (samples_.size() < bytes.size()) {
      return Error{Error::Kind::Cable, {}, ETIMEDOUT, {}};
    }
    for (std::uint8_t& byte : bytes) {
      byte = samples_.front();
      samples_.pop_front();
    }
    return std::nullopt;
  }

 private:
  bool Transfer() {
    if (clock_ != nullptr) {
      clock_->Advance(record_.type == FtdiChipType::kFt232R ? kFullSpeedTransferUs : kHighSpeedTransferUs);
    }
    ++record_.transfers;
    return record_.failing_transfer == 0 || record_.transfers < record_.failing_transfer;
  }
  static Error Gone() { return {Error::Kind::Cable, {}, ENODEV, {}}; }
  template <typename Change>
  std::optional<Error> Control(Change change) {
    if (!Transfer()) {
      return Gone();
    }
    change();
    return std::nullopt;
  }

  // Time the pins take, kept to the nanosecond between calls.
  void Pass(double seconds) {
    pending_ns_ += seconds * 1e9;
    const auto whole_us = static_cast<std::uint64_t>(pending_ns_ / 1000);
    if (clock_ != nullptr && whole_us > 0) {
      clock_->Advance(whole_us);
    }
    pending_ns_ -= static_cast<double>(whole_us) * 1000;
  }

  bool Level(unsigned bit) const {
    return (record_.outputs & (1U << bit)) != 0 && (record_.levels & (1U << bit)) != 0;
  }
  // The target's lines from the driven pins; an undriven /RES is pulled up.
  void Drive() {
    if (target_ == nullptr) {
      return;
    }
    const FtdiPins& wiring = record_.wiring;
    const bool reset_driven = (record_.outputs & (1U << wiring.reset)) != 0;
    target_->Write(kDataRegister, static_cast<std::uint8_t>((!reset_driven || Level(wiring.reset) ? kResetLine : 0) |
                                                            (Level(wiring.clock) ? kClockLine : 0) |
                                                            (Level(wiring.mosi) ? kMosiLine : 0)));
  }
  bool Miso() const { return target_ != nullptr && (target_->Read(kStatusRegister) & kMisoBit) != 0; }
  std::uint8_t Sample() const {
    return static_cast<std::uint8_t>((record_.levels & record_.outputs) |
                                     (Miso() ? 1U << record_.wiring.miso : 0U));
  }

  void Interpret(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::uint8_t opcode = bytes[at++];
      switch (opcode) {
        case 0x80:
          record_.levels = bytes[at];
          record_.outputs = bytes[at + 1];
          at += 2;
          Drive();
          break;
        case 0x81:
          samples_.push_back(Sample());
          break;
        case 0x86:
          record_.divisor = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
          at += 2;
          break;
        case 0x8A:
        case 0x8B:
          record_.divide_by_5 = opcode == 0x8B;
          break;
        case 0x85:
        case 0x87:
        case 0x8D:
        case 0x97:
          break;
        case 0x11:
        case 0x31: {
          const std::size_t length = (bytes[at] | (bytes[at + 1] << 8)) + 1U;
          at += 2;
          for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t in = Clock(bytes[at + i]);
            if (opcode == 0x31) {
              samples_.push_back(in);
            }
          }
          at += length;
          break;
        }
        default:
          record_.unknown_opcodes.push_back(opcode);
          samples_.push_back(0xFA);
          samples_.push_back(opcode);
      }
    }
  }

  // One byte in SPI mode 0: each bit on DO with SK low, DI read, SK up and
  // down again.
  std::uint8_t Clock(std::uint8_t out) {
    const double sck_hz = (record_.divide_by_5 ? 12e6 : 60e6) / ((1.0 + record_.divisor) * 2);
    record_.fastest_sck_hz = std::max(record_.fastest_sck_hz, sck_hz);
    const FtdiPins& wiring = record_.wiring;
    const auto mosi = static_cast<std::uint8_t>(1U << wiring.mosi);
    const auto sck = static_cast<std::uint8_t>(1U << wiring.clock);
    std::uint8_t in = 0;
    for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
      record_.levels = static_cast<std::uint8_t>(((out & mask) != 0 ? record_.levels | mosi : record_.levels & ~mosi) & ~sck);
      Drive();
      if (Miso()) {
        in |= mask;
      }
      record_.levels |= sck;
      Drive();
      record_.levels = static_cast<std::uint8_t>(record_.levels & ~sck);
      Drive();
      Pass(1.0 / sck_hz);
    }
    return in;
  }

  Record& record_;
  PortBackend* target_;
  VirtualClock* clock_;
  std::deque<std::uint8_t> samples_;
  double pending_ns_ = 0;
};

// A bus of FakeFtdiChips: the devices it lists and what opening each gives.
class FakeFtdiBus final : public FtdiBus {
 public:
  struct Record {
    FtdiListing listing;
    std::map<std::string, Error> open_errors;  // by serial
    FakeFtdiChip::Record chip;                 // of the device opened
    PortBackend* target = nullptr;
    VirtualClock* clock = nullptr;
    int opened = 0;
  };

  explicit FakeFtdiBus(Record& record) : record_(record) {}

  FtdiListing List() override { return record_.listing; }
  Opening<FtdiChip> Open(const FtdiDeviceInfo& device) override {
    if (const auto refused = record_.open_errors.find(device.serial); refused != record_.open_errors.end()) {
      return {nullptr, refused->second};
    }
    ++record_.opened;
    record_.chip.type = device.type;
    record_.chip.towards_host = device.type == FtdiChipType::kFt232R    ? 256
                                : device.type == FtdiChipType::kFt232H ? 1024
                                                                       : 4096;
    return {std::make_unique<FakeFtdiChip>(record_.chip, record_.target, record_.clock), std::nullopt};
  }

 private:
  Record& record_;
};

inline FtdiBusOpener FakeFtdiBusOpener(FakeFtdiBus::Record& record) {
  return [&record] { return std::make_unique<FakeFtdiBus>(record); };
}
