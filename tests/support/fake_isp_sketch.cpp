#include "tests/support/fake_isp_sketch.h"

#include <algorithm>

#include "device/port_wiring.h"

namespace {

constexpr std::uint8_t kEop = 0x20;
constexpr std::uint8_t kInSync = 0x14;
constexpr std::uint8_t kOk = 0x10;
constexpr std::uint8_t kNoSync = 0x15;
constexpr std::uint8_t kUnknown = 0x12;
constexpr std::uint64_t kCommitDelayUs = 30'000;
constexpr std::uint64_t kBootLoaderStaysUs = 1'000'000;

}  // namespace

FakeIspSketch::FakeIspSketch(VirtualClock& clock, PortBackend& target, std::uint32_t baud, std::uint32_t boot_ms)
    : clock_(clock), target_(target), baud_(baud), boot_ms_(boot_ms) {
  Lines(kResetLine);
}

std::uint64_t FakeIspSketch::ByteMicroseconds() const { return (10'000'000ULL + baud_ - 1) / baud_; }

void FakeIspSketch::Reset() {
  boot_until_us_ = clock_.Microseconds() + std::uint64_t{boot_ms_} * 1000;
  chattered_until_us_ = clock_.Microseconds();
  heard_.clear();
  replies_.clear();
  programming = false;
  reset_held_ = false;
  page_size_ = 0;
  commands = 0;
  Lines(kResetLine);
}

void FakeIspSketch::Hear(std::span<const std::uint8_t> bytes, std::uint64_t at_us) {
  for (const std::uint8_t byte : bytes) {
    last_arrival_us_ = std::max(at_us, last_arrival_us_) + ByteMicroseconds();
    ++bytes_heard;
    heard_.push_back({byte, last_arrival_us_});
  }
}

std::optional<std::size_t> FakeIspSketch::CommandLength() const {
  if (heard_.empty()) {
    return std::nullopt;
  }
  switch (heard_.front().byte) {
    case 'A':
      return 3;
    case 'B':
      return 22;
    case 'U':
      return 4;
    case 'V':
      return 6;
    case 't':
      return 5;
    case 'd':
      if (heard_.size() < 3) {
        return std::nullopt;
      }
      return 5 + (std::size_t{heard_[1].byte} << 8 | heard_[2].byte);
    default:  // '0', '1', 'P', 'Q', and an unknown command with what follows it
      return 2;
  }
}

std::optional<std::uint64_t> FakeIspSketch::NextCommandAt() const {
  const std::optional<std::size_t> length = CommandLength();
  if (!length || heard_.size() < *length) {
    return std::nullopt;
  }
  return heard_[*length - 1].at_us;
}

void FakeIspSketch::RunUntil(std::uint64_t until_us) {
  // What reaches the boot loader is dropped, or answered by one that
  // speaks STK500 as well, which stays for another second each time.
  while (!heard_.empty() && heard_.front().at_us < boot_until_us_ && heard_.front().at_us <= until_us) {
    if (!faults.boot_loader_answers) {
      heard_.pop_front();
      continue;
    }
    const std::optional<std::uint64_t> at = NextCommandAt();
    if (!at || *at > until_us) {
      return;
    }
    if (clock_.Microseconds() < *at) {
      clock_.Advance(*at - clock_.Microseconds());
    }
    heard_.erase(heard_.begin(), heard_.begin() + static_cast<std::ptrdiff_t>(*CommandLength()));
    boot_until_us_ = *at + kBootLoaderStaysUs;
    for (const std::uint8_t byte : {kInSync, kOk}) {
      last_reply_us_ = std::max(clock_.Microseconds(), last_reply_us_) + ByteMicroseconds();
      replies_.push_back({byte, last_reply_us_});
    }
  }
  for (std::optional<std::uint64_t> at = NextCommandAt(); at && *at <= until_us; at = NextCommandAt()) {
    if (clock_.Microseconds() < *at) {
      clock_.Advance(*at - clock_.Microseconds());
    }
    const std::size_t length = *CommandLength();
    std::vector<std::uint8_t> command;
    bytes_taken += length;
    for (std::size_t i = 0; i < length; ++i) {
      command.push_back(heard_.front().byte);
      heard_.pop_front();
    }
    Execute(command);
  }
}

std::vector<std::uint8_t> FakeIspSketch::TakeArrived(std::uint64_t now_us) {
  std::vector<std::uint8_t> arrived;
  for (; faults.chatters && chattered_until_us_ + ByteMicroseconds() <= now_us;
       chattered_until_us_ += ByteMicroseconds()) {
    arrived.push_back('x');
  }
  while (!replies_.empty() && replies_.front().at_us <= now_us) {
    arrived.push_back(replies_.front().byte);
    replies_.pop_front();
  }
  return arrived;
}

void FakeIspSketch::Execute(const std::vector<std::uint8_t>& command) {
  ++commands;
  const std::uint8_t code = command[0];
  if (command.back() != kEop) {
    Reply({kNoSync});
    return;
  }
  switch (code) {
    case '0':
      Reply({kInSync, kOk});
      return;
    case '1': {
      std::vector<std::uint8_t> said{kInSync};
      said.insert(said.end(), faults.sign_on.begin(), faults.sign_on.end());
      said.push_back(kOk);
      Reply(said);
      return;
    }
    case 'A': {
      const std::uint8_t parameter = command[1];
      const std::uint8_t value = parameter == 0x80 ? 2 : parameter == 0x81 ? 1 : parameter == 0x82 ? 18 : 0;
      Reply({kInSync, value, kOk});
      return;
    }
    case 'B':
      page_size_ = static_cast<std::uint16_t>(command[13] << 8 | command[14]);
      Reply({kInSync, kOk});
      return;
    case 'P':
      if (!programming) {
        reset_held_ = true;
        Lines(0);
        Delay(20'000);
        reset_held_ = false;
        Lines(kResetLine);
        Delay(100);
        reset_held_ = true;
        Lines(0);
        Delay(50'000);
        delay_us += 70'100;
        Spi(0xAC, 0x53, 0x00, 0x00);
        programming = true;
      }
      Reply({kInSync, kOk});
      return;
    case 'Q':
      reset_held_ = false;
      Lines(kResetLine);
      programming = false;
      Reply({kInSync, kOk});
      return;
    case 'U':
      here_ = static_cast<std::uint16_t>(command[1] | command[2] << 8);
      Reply({kInSync, kOk});
      return;
    case 'V':
      Reply({kInSync, Spi(command[1], command[2], command[3], command[4]), kOk});
      return;
    case 'd': {
      if (command[3] == 'F') {
        const std::size_t length = command.size() - 5;
        std::uint16_t page = PageOf(here_);
        for (std::size_t x = 0; x < length; x += 2) {
          if (page != PageOf(here_)) {
            Commit(page);
            page = PageOf(here_);
          }
          Spi(0x40, static_cast<std::uint8_t>(here_ >> 8), static_cast<std::uint8_t>(here_ & 0xFF), command[4 + x]);
          Spi(0x48, static_cast<std::uint8_t>(here_ >> 8), static_cast<std::uint8_t>(here_ & 0xFF),
              x + 1 < length ? command[5 + x] : 0xFF);
          ++here_;
        }
        Commit(page);
      }
      Reply({kInSync, kOk});
      return;
    }
    case 't': {
      const std::size_t length = std::size_t{command[1]} << 8 | command[2];
      std::vector<std::uint8_t> read{kInSync};
      if (command[3] == 'F') {
        for (std::size_t x = 0; x < length; x += 2) {
          const auto high = static_cast<std::uint8_t>(here_ >> 8);
          const auto low = static_cast<std::uint8_t>(here_ & 0xFF);
          read.push_back(Spi(0x20, high, low, 0x00));
          read.push_back(Spi(0x28, high, low, 0x00));
          ++here_;
        }
      } else {
        const std::uint32_t start = std::uint32_t{here_} * 2;
        for (std::size_t x = 0; x < length; ++x) {
          const std::uint32_t address = start + static_cast<std::uint32_t>(x);
          read.push_back(Spi(0xA0, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF), 0xFF));
        }
      }
      read.resize(1 + length);
      read.push_back(kOk);
      Reply(read);
      return;
    }
    default:
      Reply({kUnknown});
      return;
  }
}

void FakeIspSketch::Reply(std::initializer_list<std::uint8_t> bytes) { Reply(std::vector<std::uint8_t>(bytes)); }

void FakeIspSketch::Reply(const std::vector<std::uint8_t>& bytes) {
  if (faults.silent) {
    return;
  }
  const bool garbled = faults.garble_from_command != 0 && commands >= faults.garble_from_command;
  for (const std::uint8_t byte : bytes) {
    last_reply_us_ = std::max(clock_.Microseconds(), last_reply_us_) + ByteMicroseconds();
    replies_.push_back({garbled ? static_cast<std::uint8_t>('x') : byte, last_reply_us_});
    ++bytes_sent;
  }
}

std::uint16_t FakeIspSketch::PageOf(std::uint16_t word) const {
  return page_size_ == 256 ? static_cast<std::uint16_t>(word & 0xFF80) : word;
}

void FakeIspSketch::Commit(std::uint16_t page) {
  Spi(0x4C, static_cast<std::uint8_t>(page >> 8), static_cast<std::uint8_t>(page & 0xFF), 0x00);
  ++commits;
  delay_us += kCommitDelayUs;
  Delay(kCommitDelayUs);
}

std::uint8_t FakeIspSketch::Spi(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  ++instructions;
  Clock8(a);
  Clock8(b);
  Clock8(c);
  return Clock8(d);
}

// Mode 0, as the SPI library clocks it: MOSI set while SCK is low, MISO
// read, SCK up, SCK down.
std::uint8_t FakeIspSketch::Clock8(std::uint8_t out) {
  constexpr std::uint64_t kHalfBitNs = 500'000'000ULL / kSpiHz;
  const std::uint8_t reset = reset_held_ ? std::uint8_t{0} : kResetLine;
  std::uint8_t in = 0;
  for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
    const auto lines = static_cast<std::uint8_t>(reset | ((out & mask) != 0 ? kMosiLine : 0));
    target_.Write(kDataRegister, lines);
    if ((target_.Read(kStatusRegister) & kMisoBit) != 0) {
      in |= mask;
    }
    Delay(kHalfBitNs / 1000);
    target_.Write(kDataRegister, lines | kClockLine);
    Delay(kHalfBitNs / 1000);
    target_.Write(kDataRegister, lines);
  }
  target_.Write(kDataRegister, reset);
  return in;
}

void FakeIspSketch::Lines(std::uint8_t lines) { target_.Write(kDataRegister, lines); }

void FakeIspSketch::Delay(std::uint64_t microseconds) { clock_.Advance(microseconds); }
