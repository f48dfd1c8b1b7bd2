#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cables/ftdi/ftdi_bus.h"
#include "cables/ftdi/ftdi_settings.h"
#include "device/port_backend.h"
#include "device/port_wiring.h"
#include "platform/virtual_clock.h"

// An FTDI chip of our own for tests, wired to a port (the simulated chip)
// by `wiring`: in bit-bang mode each byte written drives the pins, the
// sample before it queued for the host, as synchronous bit-bang does; in
// MPSSE mode it carries out the opcodes the link sends.
//
// Time is the USB model's, on the virtual clock: each transfer waits for
// its frame once (1 ms on the full-speed FT232R, a 125 us microframe on the
// high-speed chips), transfers in flight overlap, and bytes move at the
// bus's rate each way (1 MB/s full speed, 40 MB/s high speed). The chip
// holds what its data sheet gives it each way (the FT232R 128 bytes
// towards it, 256 towards the host): in bit-bang it plays a byte at each
// tick of its clock while it has one and room for its sample, and stops
// while its buffer towards the host is full, as the real one does. A host
// that does not drain it thus waits in vain: the transfer fails after 5 s,
// counted as a stall. It can go away in the middle of a run: from a given
// call on, every call fails, and so does each transfer in flight; or hang:
// from a given call on it moves nothing more.
class FakeFtdiChip final : public FtdiChip {
 public:
  static constexpr double kFullSpeedFrameNs = 1e6;
  static constexpr double kHighSpeedFrameNs = 125e3;
  static constexpr double kFullSpeedByteNs = 1000;
  static constexpr double kHighSpeedByteNs = 25;
  static constexpr double kGiveUpNs = 5e9;

  struct Record {
    FtdiChipType type = FtdiChipType::kFt232R;
    FtdiPins wiring{.reset = 4, .clock = 0, .mosi = 2, .miso = 1};
    std::size_t towards_chip = 128;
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
    int transfers = 0;         // every call that goes to the chip, the control ones too
    int failing_transfer = 0;  // the first call that fails, from 1; 0: none
    int freeze_at_transfer = 0;  // from this call on it moves nothing, as if hung; 0: never
    int stalls = 0;
    int second_reads = 0;  // reads submitted while one was in flight, refused
    int cancelled = 0;     // transfers ended unfinished by CancelTransfers
    int most_in_flight = 0;
    std::uint64_t played = 0;  // bytes the pins took in bit-bang mode
    std::vector<std::uint8_t> unknown_opcodes;
    bool closed = false;
  };

  FakeFtdiChip(Record& record, PortBackend* target, VirtualClock* clock)
      : record_(record), target_(target), clock_(clock) {}
  FakeFtdiChip(const FakeFtdiChip&) = delete;
  FakeFtdiChip& operator=(const FakeFtdiChip&) = delete;
  ~FakeFtdiChip() override { record_.closed = true; }

  std::optional<Error> SetBitMode(std::uint8_t outputs, FtdiBitMode mode) override {
    return Control([&] {
      record_.mode = mode;
      record_.modes.push_back(mode);
      record_.outputs = mode == FtdiBitMode::kReset ? 0 : outputs;
      towards_chip_.clear();
      towards_host_.clear();
      Drive();
    });
  }
  std::optional<Error> SetBaudRate(std::uint32_t baud) override {
    return Control([&] { record_.baud = baud; });
  }
  std::optional<Error> SetLatencyTimer(std::uint8_t milliseconds) override {
    return Control([&] { record_.latency_ms = milliseconds; });
  }
  std::optional<Error> Purge() override {
    return Control([&] {
      towards_chip_.clear();
      towards_host_.clear();
    });
  }

  std::optional<Error> SubmitWrite(std::span<const std::uint8_t> bytes) override {
    if (!Transfer()) {
      return Gone();
    }
    submitted_ += bytes.size();
    writes_.push_back({{bytes.begin(), bytes.end()}, 0, now_ns_ + Frame(), submitted_});
    NoteInFlight();
    return std::nullopt;
  }
  std::optional<Error> SubmitRead(std::span<std::uint8_t> bytes) override {
    if (read_) {
      ++record_.second_reads;
      return Error{Error::Kind::Cable, {}, EBUSY, "a read is already in flight"};
    }
    if (!Transfer()) {
      return Gone();
    }
    read_ = ReadTransfer{bytes, 0, now_ns_ + Frame()};
    NoteInFlight();
    return std::nullopt;
  }

  std::optional<Error> FinishWrite() override {
    if (writes_.empty()) {
      return Error{Error::Kind::Cable, {}, EINVAL, "no write in flight"};
    }
    const std::uint64_t end = writes_.front().end;
    std::optional<Error> error = Run([&] { return Ended(end); });
    if (error && !writes_.empty() && writes_.front().end == end) {
      // The chip stopped with its buffer towards the host full.
      record_.stalls += error->error_number == ETIMEDOUT ? 1 : 0;
      writes_.pop_front();
    }
    ForgetEndedWrites();
    return error;
  }
  std::optional<Error> FinishRead() override {
    if (!read_) {
      return Error{Error::Kind::Cable, {}, EINVAL, "no read in flight"};
    }
    std::optional<Error> error = Run([&] { return read_->moved == read_->bytes.size(); });
    read_.reset();
    return error;
  }
  // What FTDI's driver on Windows does by itself while a program writes:
  // reads the chip. Plays what it can, its samples or replies going to
  // `to` while it holds fewer than `room`.
  void Deliver(std::deque<std::uint8_t>& to, std::size_t room) {
    while (!gone_ && !frozen_) {
      while (Step(now_ns_ + kGiveUpNs)) {
      }
      if (towards_host_.empty() || to.size() >= room) {
        return;
      }
      while (!towards_host_.empty() && to.size() < room) {
        to.push_back(towards_host_.front());
        towards_host_.pop_front();
      }
    }
  }
  // A write in flight has bytes the chip has not played yet.
  bool Playing() const { return !writes_.empty() && !Ended(writes_.back().end); }

  void CancelTransfers() override {
    Advance(Now());
    record_.cancelled += static_cast<int>(std::ranges::count_if(
                             writes_, [this](const WriteTransfer& write) { return !Ended(write.end); })) +
                         (read_ ? 1 : 0);
    // What the chip holds already it still plays.
    writes_.clear();
    submitted_ = received_;
    read_.reset();
  }

 private:
  struct WriteTransfer {
    std::vector<std::uint8_t> bytes;
    std::size_t moved = 0;
    double start_ns = 0;
    std::uint64_t end = 0;  // the count of bytes submitted once it is in
  };
  struct ReadTransfer {
    std::span<std::uint8_t> bytes;
    std::size_t moved = 0;
    double start_ns = 0;
  };

  bool HighSpeed() const { return record_.type != FtdiChipType::kFt232R; }
  double Frame() const { return HighSpeed() ? kHighSpeedFrameNs : kFullSpeedFrameNs; }
  double ByteTime() const { return HighSpeed() ? kHighSpeedByteNs : kFullSpeedByteNs; }
  bool Bitbang() const { return record_.mode == FtdiBitMode::kSyncBitbang; }
  // A write has ended once the chip has played (bit-bang) or carried out
  // (MPSSE) its last byte.
  bool Ended(std::uint64_t end) const { return (Bitbang() ? played_ : received_) >= end; }
  void ForgetEndedWrites() {
    while (!writes_.empty() && Ended(writes_.front().end) && writes_.front().moved == writes_.front().bytes.size()) {
      writes_.pop_front();
    }
  }
  void NoteInFlight() {
    record_.most_in_flight = std::max(record_.most_in_flight, static_cast<int>(writes_.size()) + (read_ ? 1 : 0));
  }

  // The present on the virtual clock, which has moved on by the waits
  // between calls.
  double Now() {
    if (clock_ != nullptr) {
      now_ns_ = std::max(now_ns_, static_cast<double>(clock_->Microseconds()) * 1000);
    }
    return now_ns_;
  }
  void SyncClock() {
    if (clock_ == nullptr) {
      return;
    }
    const auto us = static_cast<std::uint64_t>(now_ns_ / 1000);
    if (us > clock_->Microseconds()) {
      clock_->Advance(us - clock_->Microseconds());
    }
  }

  bool Transfer() {
    Advance(Now());
    ++record_.transfers;
    // Setting failing_transfer back to 0 plugs the chip in again.
    gone_ = record_.failing_transfer != 0 && (gone_ || record_.transfers >= record_.failing_transfer);
    frozen_ = frozen_ || (record_.freeze_at_transfer != 0 && record_.transfers >= record_.freeze_at_transfer);
    return !gone_;
  }
  static Error Gone() { return {Error::Kind::Cable, {}, ENODEV, {}}; }
  template <typename Change>
  std::optional<Error> Control(Change change) {
    if (!Transfer()) {
      return Gone();
    }
    now_ns_ += Frame();
    SyncClock();
    change();
    return std::nullopt;
  }

  static constexpr double kNever = std::numeric_limits<double>::infinity();

  // The earliest moment each of the three can move a byte, from now_ns_.
  double NextOut() const {
    for (const WriteTransfer& write : writes_) {
      if (write.moved < write.bytes.size()) {
        const bool room = !Bitbang() || towards_chip_.size() < record_.towards_chip;
        return room ? std::max({now_ns_, write.start_ns, out_free_ns_}) : kNever;
      }
    }
    return kNever;
  }
  double NextTick() const {
    if (!Bitbang() || towards_chip_.empty() || towards_host_.size() >= record_.towards_host) {
      return kNever;
    }
    return std::max(now_ns_, next_tick_ns_);
  }
  double NextIn() const {
    if (!read_ || towards_host_.empty() || read_->moved == read_->bytes.size()) {
      return kNever;
    }
    return std::max({now_ns_, read_->start_ns, in_free_ns_});
  }

  // Moves the bytes whose time has come, up to `until`; false when nothing
  // more can move before it.
  bool Step(double until) {
    const double out = NextOut();
    const double tick = NextTick();
    const double in = NextIn();
    const double next = std::min({out, tick, in});
    if (next == kNever || next > until) {
      return false;
    }
    now_ns_ = next;
    SyncClock();
    if (next == out) {
      MoveOut();
    } else if (next == tick) {
      Play();
    } else {
      MoveIn();
    }
    return true;
  }
  void Advance(double until) {
    if (!gone_ && !frozen_) {
      while (Step(until)) {
      }
    }
    now_ns_ = std::max(now_ns_, until);
    SyncClock();
  }
  // Until `done`; a chip that moves nothing for 5 s has failed.
  template <typename Done>
  std::optional<Error> Run(Done done) {
    Advance(Now());
    if (gone_) {
      return Gone();
    }
    while (!done()) {
      if (frozen_ || !Step(now_ns_ + kGiveUpNs)) {
        now_ns_ += kGiveUpNs;
        SyncClock();
        return Error{Error::Kind::Cable, {}, ETIMEDOUT, {}};
      }
    }
    return std::nullopt;
  }

  void MoveOut() {
    out_free_ns_ = now_ns_ + ByteTime();
    for (WriteTransfer& write : writes_) {
      if (write.moved < write.bytes.size()) {
        const std::uint8_t byte = write.bytes[write.moved++];
        ++received_;
        if (Bitbang()) {
          towards_chip_.push_back(byte);
        } else if (write.moved == write.bytes.size() && record_.mode == FtdiBitMode::kMpsse) {
          Interpret(write.bytes);
        }
        return;
      }
    }
  }
  // One tick of the bit-bang clock: the sample, then the byte on the pins.
  void Play() {
    next_tick_ns_ = now_ns_ + 1e9 / (16.0 * record_.baud);
    towards_host_.push_back(Sample());
    record_.levels = towards_chip_.front();
    towards_chip_.pop_front();
    ++played_;
    ++record_.played;
    Drive();
  }
  void MoveIn() {
    in_free_ns_ = now_ns_ + ByteTime();
    read_->bytes[read_->moved++] = towards_host_.front();
    towards_host_.pop_front();
  }

  // Time the MPSSE's clocked bits take.
  void Pass(double seconds) {
    now_ns_ += seconds * 1e9;
    SyncClock();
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

  // A reply of the MPSSE; more than the chip holds stalls it.
  void Reply(std::uint8_t byte) {
    towards_host_.push_back(byte);
    if (towards_host_.size() == record_.towards_host + 1) {
      ++record_.stalls;
    }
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
          Reply(Sample());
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
              Reply(in);
            }
          }
          at += length;
          break;
        }
        default:
          record_.unknown_opcodes.push_back(opcode);
          Reply(0xFA);
          Reply(opcode);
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
  std::deque<WriteTransfer> writes_;
  std::optional<ReadTransfer> read_;
  std::deque<std::uint8_t> towards_chip_;
  std::deque<std::uint8_t> towards_host_;
  std::uint64_t submitted_ = 0;
  std::uint64_t received_ = 0;  // bytes the chip took from the bus
  std::uint64_t played_ = 0;
  double now_ns_ = 0;
  double out_free_ns_ = 0;
  double in_free_ns_ = 0;
  double next_tick_ns_ = 0;
  bool gone_ = false;
  bool frozen_ = false;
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
    record_.chip.towards_chip = device.type == FtdiChipType::kFt232R    ? 128
                                : device.type == FtdiChipType::kFt232H ? 1024
                                                                       : 4096;
    record_.chip.towards_host = device.type == FtdiChipType::kFt232R ? 256 : record_.chip.towards_chip;
    return {std::make_unique<FakeFtdiChip>(record_.chip, record_.target, record_.clock), std::nullopt};
  }

 private:
  Record& record_;
};

inline FtdiBusOpener FakeFtdiBusOpener(FakeFtdiBus::Record& record) {
  return [&record] { return std::make_unique<FakeFtdiBus>(record); };
}
