#include "tests/support/ftdi_chip_on_target.h"

#include "device/port_wiring.h"

namespace {

// The MPSSE's data-shifting opcodes, 0x10-0x3F, by their bits.
constexpr std::uint8_t kOutOnFallingEdge = 0x01;
constexpr std::uint8_t kBitMode = 0x02;
constexpr std::uint8_t kInOnFallingEdge = 0x04;
constexpr std::uint8_t kLsbFirst = 0x08;
constexpr std::uint8_t kWritesData = 0x10;
constexpr std::uint8_t kReadsData = 0x20;

constexpr std::uint8_t kSetLowByte = 0x80;
constexpr std::uint8_t kReadLowByte = 0x81;
constexpr std::uint8_t kSetHighByte = 0x82;
constexpr std::uint8_t kReadHighByte = 0x83;
constexpr std::uint8_t kSetDivisor = 0x86;

bool IsShift(std::uint8_t opcode) { return opcode >= 0x10 && opcode <= 0x3F; }

// The setup commands of one byte: loopback, send immediate, divide by 5,
// three-phase and adaptive clocking, on and off.
bool IsSetup(std::uint8_t opcode) {
  switch (opcode) {
    case 0x84:
    case 0x85:
    case 0x87:
    case 0x8A:
    case 0x8B:
    case 0x8C:
    case 0x8D:
    case 0x96:
    case 0x97:
      return true;
    default:
      return false;
  }
}

std::uint8_t Bit(unsigned pin) { return static_cast<std::uint8_t>(1U << pin); }

}  // namespace

FtdiChipOnTarget::FtdiChipOnTarget(PortBackend& target, FtdiTargetWiring wiring)
    : target_(target), wiring_(wiring) {}

void FtdiChipOnTarget::SetBitMode(std::uint8_t outputs, FtdiBitMode mode) {
  mode_ = mode;
  outputs_ = outputs;
  pending_.clear();
  ShowTarget();
}

void FtdiChipOnTarget::Write(std::span<const std::uint8_t> bytes) {
  switch (mode_) {
    case FtdiBitMode::kReset:
      stray_bytes_ += bytes.size();
      return;
    case FtdiBitMode::kSyncBitbang:
      for (const std::uint8_t byte : bytes) {
        sent_.push_back(Pins());
        Drive(byte);
      }
      return;
    case FtdiBitMode::kMpsse:
      pending_.insert(pending_.end(), bytes.begin(), bytes.end());
      RunMpsse();
      return;
  }
}

std::uint8_t FtdiChipOnTarget::Pins() {
  std::uint8_t pins = static_cast<std::uint8_t>((levels_ & outputs_) | ~outputs_);
  if ((outputs_ & Bit(wiring_.miso)) == 0) {
    const bool miso = (target_.Read(kStatusRegister) & kMisoBit) != 0;
    pins = static_cast<std::uint8_t>(miso ? pins | Bit(wiring_.miso) : pins & ~Bit(wiring_.miso));
  }
  return pins;
}

void FtdiChipOnTarget::Drive(std::uint8_t levels) {
  levels_ = levels;
  ShowTarget();
}

void FtdiChipOnTarget::ShowTarget() {
  // In reset mode the pins are the UART's, idle high.
  const std::uint8_t outputs = mode_ == FtdiBitMode::kReset ? 0 : outputs_;
  const auto high = [&](unsigned pin) { return (outputs & Bit(pin)) == 0 || (levels_ & Bit(pin)) != 0; };
  std::uint8_t data = 0;
  data |= high(wiring_.reset) ? kResetLine : 0;
  data |= high(wiring_.clock) ? kClockLine : 0;
  data |= high(wiring_.mosi) ? kMosiLine : 0;
  target_.Write(kDataRegister, data);
}

void FtdiChipOnTarget::RunMpsse() {
  std::size_t start = 0;
  while (start < pending_.size()) {
    const std::span<const std::uint8_t> rest(pending_.data() + start, pending_.size() - start);
    const std::size_t length = MpsseCommandLength(rest);
    if (length == 0 || length > rest.size()) {
      break;
    }
    RunMpsseCommand(rest.first(length));
    start += length;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
}

std::size_t FtdiChipOnTarget::MpsseCommandLength(std::span<const std::uint8_t> command) {
  const std::uint8_t opcode = command[0];
  if (IsShift(opcode)) {
    const bool writes = (opcode & kWritesData) != 0;
    if ((opcode & kBitMode) != 0) {
      return writes ? 3 : 2;
    }
    if (command.size() < 3) {
      return 0;
    }
    const std::size_t bytes = (command[1] | (command[2] << 8)) + 1U;
    return writes ? 3 + bytes : 3;
  }
  switch (opcode) {
    case kSetLowByte:
    case kSetHighByte:
    case kSetDivisor:
      return 3;
    default:
      return 1;
  }
}

void FtdiChipOnTarget::RunMpsseCommand(std::span<const std::uint8_t> command) {
  const std::uint8_t opcode = command[0];
  if (IsShift(opcode)) {
    ShiftData(command);
    return;
  }
  switch (opcode) {
    case kSetLowByte:
      outputs_ = command[2];
      Drive(command[1]);
      return;
    case kReadLowByte:
      sent_.push_back(Pins());
      return;
    case kSetHighByte:
    case kSetDivisor:
      return;
    case kReadHighByte:
      sent_.push_back(0xFF);
      return;
    default:
      if (!IsSetup(opcode)) {
        ++stray_bytes_;
        sent_.push_back(kMpsseBadCommand);
        sent_.push_back(opcode);
      }
      return;
  }
}

void FtdiChipOnTarget::ShiftData(std::span<const std::uint8_t> command) {
  const std::uint8_t opcode = command[0];
  const bool writes = (opcode & kWritesData) != 0;
  const bool reads = (opcode & kReadsData) != 0;
  const bool read_on_falling_edge = (opcode & kInOnFallingEdge) != 0;
  if ((writes && (opcode & kOutOnFallingEdge) == 0) || (reads && read_on_falling_edge)) {
    ++stray_bytes_;
  }
  const bool lsb_first = (opcode & kLsbFirst) != 0;
  const auto shift = [&](std::uint8_t out, unsigned bits) {
    std::uint8_t in = 0;
    for (unsigned count = 0; count < bits; ++count) {
      const unsigned bit = lsb_first ? count : 7 - count;
      const bool level = ShiftBit((out >> bit & 1U) != 0, read_on_falling_edge);
      in = static_cast<std::uint8_t>(in | (level ? 1U << bit : 0U));
    }
    return in;
  };
  if ((opcode & kBitMode) != 0) {
    const unsigned bits = command[1] + 1U;
    // The bits go out from the top of the byte, and come in at its bottom
    // (MSB first; the other way round LSB first).
    std::uint8_t in = shift(writes ? command[2] : 0, bits);
    if (!lsb_first) {
      in = static_cast<std::uint8_t>(in >> (8 - bits));
    }
    if (reads) {
      sent_.push_back(in);
    }
    return;
  }
  const std::size_t bytes = (command[1] | (command[2] << 8)) + 1U;
  for (std::size_t index = 0; index < bytes; ++index) {
    const std::uint8_t in = shift(writes ? command[3 + index] : 0, 8);
    if (reads) {
      sent_.push_back(in);
    }
  }
}

bool FtdiChipOnTarget::ShiftBit(bool out, bool read_on_falling_edge) {
  const std::uint8_t clock = Bit(wiring_.clock);
  const std::uint8_t mosi = Bit(wiring_.mosi);
  const std::uint8_t miso = Bit(wiring_.miso);
  const std::uint8_t low = static_cast<std::uint8_t>(out ? (levels_ | mosi) & ~clock
                                                         : levels_ & ~(mosi | clock));
  Drive(low);
  Drive(static_cast<std::uint8_t>(low | clock));
  bool in = (Pins() & miso) != 0;
  Drive(low);
  if (read_on_falling_edge) {
    in = (Pins() & miso) != 0;
  }
  return in;
}
