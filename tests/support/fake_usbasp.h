#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "cables/usbasp/libusb_calls.h"
#include "cables/usbasp/usbasp_protocol.h"
#include "device/port_backend.h"
#include "device/port_wiring.h"
#include "platform/virtual_clock.h"

// A USBasp of our own for tests: its firmware's requests as the releases
// publish them, carried out on a port (the simulated chip) bit by bit, in
// the USB model's virtual time: a low-speed control transfer is its setup
// and one 8-byte packet a 1 ms frame each (at least one packet, the status
// stage), and every ISP bit takes its period at the firmware's clock. Its
// faults are the firmware's own: the block write commits a page when its
// 8-bit page counter runs out or on the last block, then waits 4.8 ms or
// polls the page at once, and reports success either way (on an ATmega103,
// whose page write takes 22 to 56 ms and which must not be spoken to
// meanwhile, that loses the page); ENABLEPROG retries with a pulse of /RES;
// an ISP request while disconnected makes the firmware restart (counted,
// and answered with an error). It can go away in the middle of a run: from
// a given transfer on, every call fails and its pins let go.
class FakeUsbasp {
 public:
  static constexpr std::uint64_t kFrameUs = 1000;
  static constexpr std::uint64_t kIspDelayUs = 320;
  static constexpr std::uint64_t kCommitWaitUs = 4800;
  static constexpr std::uint64_t kPollUs = 30 * kIspDelayUs;

  struct Record {
    // What the firmware offers, as its release.
    std::uint16_t release = 0x0104;
    bool capabilities = true;
    bool sets_clock = true;
    bool long_addresses = true;
    bool slow_jumper = false;
    // A clone whose block write commits at the end of every block.
    bool commits_every_block = false;
    // Answers no firmware gives: TRANSMIT with this many bytes,
    // GETCAPABILITIES with this many.
    std::optional<int> transmit_answer;
    std::optional<int> capabilities_answer;
    // ENABLEPROG with this byte, neither success nor failure.
    std::optional<std::uint8_t> enable_answer;
    int failing_transfer = 0;  // the first call that fails, from 1; 0: none

    int transfers = 0;
    std::vector<std::uint8_t> requests;  // every bRequest, in order
    int isp_while_disconnected = 0;
    int firmware_commits = 0;
    std::uint8_t sck_setting = 0;
    double fastest_sck_hz = 0;
    bool connected = false;
  };

  // The release's requests, as the firmware of that date has them.
  static Record OfRelease(std::uint16_t release) {
    Record record;
    record.release = release;
    record.capabilities = release >= 0x0104;
    record.sets_clock = release >= 0x0103;
    record.long_addresses = release >= 0x0102;
    return record;
  }

  // The frames a transfer of `bytes` takes, its setup included.
  static std::uint64_t FramesOf(std::size_t bytes) { return 1 + std::max<std::size_t>(1, (bytes + 7) / 8); }

  FakeUsbasp(Record& record, PortBackend* target, VirtualClock* clock)
      : record_(record), target_(target), clock_(clock) {}

  // libusb_control_transfer on the device (its direction is the
  // request's): the bytes answered or taken, or a libusb error code.
  int Control(std::uint8_t request, std::uint16_t value, std::uint16_t index,
              unsigned char* data, std::uint16_t length) {
    ++record_.transfers;
    record_.requests.push_back(request);
    if (record_.failing_transfer != 0 && record_.transfers >= record_.failing_transfer) {
      LetGo();
      return kLibusbErrorNoDevice;
    }
    const auto isp = [&] {
      if (!record_.connected) {
        ++record_.isp_while_disconnected;
        return false;
      }
      return true;
    };
    int answered = 0;
    switch (static_cast<UsbaspRequest>(request)) {
      case UsbaspRequest::kConnect:
        Frames(0);
        Connect();
        break;
      case UsbaspRequest::kDisconnect:
        Frames(0);
        LetGo();
        break;
      case UsbaspRequest::kTransmit: {
        if (!isp()) {
          return kLibusbErrorIo;
        }
        Pass(kFrameUs);
        const std::uint8_t out[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                     static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
        std::uint8_t reply[4];
        for (int i = 0; i < 4; ++i) {
          reply[i] = Spi(out[i]);
        }
        answered = record_.transmit_answer.value_or(4);
        std::copy_n(reply, std::min(answered, 4), data);
        Pass(kFrameUs);
        break;
      }
      case UsbaspRequest::kEnableProg:
        if (!isp()) {
          return kLibusbErrorIo;
        }
        Pass(kFrameUs);
        data[0] = Enable();
        if (record_.enable_answer) {
          data[0] = *record_.enable_answer;
        }
        answered = 1;
        Pass(kFrameUs);
        break;
      case UsbaspRequest::kReadFlash:
      case UsbaspRequest::kReadEeprom: {
        if (!isp()) {
          return kLibusbErrorIo;
        }
        Begin(value);
        // V-USB takes wLength's low byte.
        const int count = length & 0xFF;
        Pass(kFrameUs);
        for (int i = 0; i < count; ++i) {
          data[i] = request == static_cast<std::uint8_t>(UsbaspRequest::kReadFlash) ? ReadFlash(address_)
                                                                                    : ReadEeprom(address_);
          Advance();
          if (i % 8 == 7 || i + 1 == count) {
            Pass(kFrameUs);
          }
        }
        if (count == 0) {
          Pass(kFrameUs);
        }
        answered = count;
        break;
      }
      case UsbaspRequest::kWriteFlash: {
        if (!isp()) {
          return kLibusbErrorIo;
        }
        Begin(value);
        const unsigned page_size = (index & 0xFF) + (((index >> 8) & 0xF0U) << 4);
        const unsigned flags = (index >> 8) & 0x0F;
        if ((flags & kBlockFirst) != 0) {
          counter_ = static_cast<std::uint8_t>(page_size);
        }
        Pass(kFrameUs);
        for (int i = 0; i < length; ++i) {
          if (i % 8 == 0) {
            Pass(kFrameUs);
          }
          Load(address_, data[i]);
          if (page_size == 0) {
            Poll(address_, data[i]);
          } else if (--counter_ == 0) {
            Commit(address_, data[i]);
            counter_ = static_cast<std::uint8_t>(page_size);
          }
          if (i + 1 == length && (((flags & kBlockLast) != 0 && counter_ != static_cast<std::uint8_t>(page_size)) ||
                                  record_.commits_every_block)) {
            Commit(address_, data[i]);
          }
          Advance();
        }
        if (length == 0) {
          Pass(kFrameUs);
        }
        answered = length;
        break;
      }
      case UsbaspRequest::kSetLongAddress:
        Frames(0);
        if (record_.long_addresses) {
          long_mode_ = true;
          address_ = value | (static_cast<std::uint32_t>(index) << 16);
        }
        break;
      case UsbaspRequest::kSetIspSck:
        Frames(1);
        if (record_.sets_clock) {
          record_.sck_setting = static_cast<std::uint8_t>(value);
          data[0] = 0;
          answered = 1;
        }
        break;
      case UsbaspRequest::kGetCapabilities:
        Frames(4);
        if (record_.capabilities) {
          answered = record_.capabilities_answer.value_or(4);
          std::fill_n(data, std::min<int>(answered, length), 0);
          data[0] = 0x01;  // TPI
        }
        break;
    }
    return std::min<int>(answered, length);
  }

 private:
  void Pass(std::uint64_t microseconds) {
    if (clock_ != nullptr) {
      clock_->Advance(microseconds);
    }
  }
  void PassNs(double nanoseconds) {
    pending_ns_ += nanoseconds;
    const auto whole_us = static_cast<std::uint64_t>(pending_ns_ / 1000);
    Pass(whole_us);
    pending_ns_ -= static_cast<double>(whole_us) * 1000;
  }
  void Frames(std::size_t bytes) { Pass(FramesOf(bytes) * kFrameUs); }

  double SckHz() const {
    if (record_.slow_jumper) {
      return kUsbaspJumperSckHz;
    }
    static constexpr double kBySetting[] = {375000, 500,   1000,  2000,   4000,   8000,   16000,
                                            32000,  93750, 187500, 375000, 750000, 1500000};
    return record_.sets_clock && record_.sck_setting < std::size(kBySetting) ? kBySetting[record_.sck_setting]
                                                                             : kUsbaspFixedSckHz;
  }

  void Drive(bool reset_released, bool sck, bool mosi) {
    if (target_ != nullptr) {
      target_->Write(kDataRegister, static_cast<std::uint8_t>((reset_released ? kResetLine : 0) |
                                                              (sck ? kClockLine : 0) | (mosi ? kMosiLine : 0)));
    }
  }
  bool Miso() const { return target_ != nullptr && (target_->Read(kStatusRegister) & kMisoBit) != 0; }

  // ispConnect: the lines driven, /RES held after a short positive pulse.
  void Connect() {
    sck_hz_ = SckHz();
    long_mode_ = false;
    record_.connected = true;
    Drive(false, false, false);
    Pass(kIspDelayUs);
    Drive(true, false, false);
    Pass(kIspDelayUs);
    Drive(false, false, false);
  }
  // ispDisconnect, or a device gone: every pin an input, /RES pulled up.
  void LetGo() {
    record_.connected = false;
    Drive(true, false, false);
  }

  std::uint8_t Spi(std::uint8_t out) {
    record_.fastest_sck_hz = std::max(record_.fastest_sck_hz, sck_hz_);
    std::uint8_t in = 0;
    for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
      const bool bit = (out & mask) != 0;
      Drive(false, false, bit);
      if (Miso()) {
        in |= mask;
      }
      Drive(false, true, bit);
      PassNs(1e9 / sck_hz_ / 2);
      Drive(false, false, bit);
      PassNs(1e9 / sck_hz_ / 2);
    }
    return in;
  }
  std::uint8_t Instruction(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    Spi(a);
    Spi(b);
    Spi(c);
    return Spi(d);
  }

  // ispEnterProgrammingMode: 32 tries, a pulse of /RES between them.
  std::uint8_t Enable() {
    for (int attempt = 0; attempt < 32; ++attempt) {
      Spi(0xAC);
      Spi(0x53);
      const std::uint8_t echo = Spi(0);
      Spi(0);
      if (echo == 0x53) {
        return kEnableSucceeded;
      }
      Pass(kIspDelayUs);
      Drive(true, false, false);
      Pass(kIspDelayUs);
      Drive(false, false, false);
      Pass(kIspDelayUs);
    }
    return kEnableFailed;
  }

  void Begin(std::uint16_t value) {
    if (!long_mode_) {
      address_ = value;
    }
  }
  void Advance() {
    ++address_;
    if (!record_.long_addresses) {
      address_ &= 0xFFFF;
    }
  }

  std::uint8_t ReadFlash(std::uint32_t address) {
    return Instruction(static_cast<std::uint8_t>(0x20 | ((address & 1) << 3)), static_cast<std::uint8_t>(address >> 9),
                       static_cast<std::uint8_t>(address >> 1), 0);
  }
  std::uint8_t ReadEeprom(std::uint32_t address) {
    return Instruction(0xA0, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0);
  }
  void Load(std::uint32_t address, std::uint8_t byte) {
    Instruction(static_cast<std::uint8_t>(0x40 | ((address & 1) << 3)), static_cast<std::uint8_t>(address >> 9),
                static_cast<std::uint8_t>(address >> 1), byte);
  }
  // Polls the byte until it reads `byte`, or gives up.
  void Poll(std::uint32_t address, std::uint8_t byte) {
    const std::uint64_t start = clock_ != nullptr ? clock_->Microseconds() : 0;
    while (clock_ != nullptr && clock_->Microseconds() - start < kPollUs) {
      if (ReadFlash(address) == byte) {
        return;
      }
    }
  }
  // ispFlushPage: the page written, then the short wait or the poll.
  void Commit(std::uint32_t address, std::uint8_t last_byte) {
    ++record_.firmware_commits;
    Instruction(0x4C, static_cast<std::uint8_t>(address >> 9), static_cast<std::uint8_t>(address >> 1), 0);
    if (last_byte == 0xFF) {
      Pass(kCommitWaitUs);
      return;
    }
    const std::uint64_t start = clock_ != nullptr ? clock_->Microseconds() : 0;
    while (clock_ != nullptr && clock_->Microseconds() - start < kPollUs) {
      if (ReadFlash(address) != 0xFF) {
        return;
      }
    }
  }

  Record& record_;
  PortBackend* target_;
  VirtualClock* clock_;
  double sck_hz_ = kUsbaspFixedSckHz;
  double pending_ns_ = 0;
  bool long_mode_ = false;
  std::uint32_t address_ = 0;
  std::uint8_t counter_ = 0;
};
