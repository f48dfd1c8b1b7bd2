#include "sim/simulated_target.h"

#include <limits>

#include "sim/state_file.h"

namespace {

constexpr std::uint8_t kNothingAtAddress = 0xFF;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// First bytes of the instructions.
constexpr std::uint8_t kProgrammingGroup = 0xAC;
constexpr std::uint8_t kLoadPageLow = 0x40;
constexpr std::uint8_t kLoadPageHigh = 0x48;
constexpr std::uint8_t kWritePage = 0x4C;
constexpr std::uint8_t kReadFlashLow = 0x20;
constexpr std::uint8_t kReadFlashHigh = 0x28;
constexpr std::uint8_t kReadEeprom = 0xA0;
constexpr std::uint8_t kWriteEeprom = 0xC0;
constexpr std::uint8_t kReadSignature = 0x30;
constexpr std::uint8_t kReadLockBits = 0x58;
// Second bytes within the 0xAC group.
constexpr std::uint8_t kEnable = 0x53;
constexpr std::uint8_t kErase = 0x80;

constexpr std::uint8_t kPageWordMask = 0x7F;
constexpr std::uint8_t kPageAddressLowMask = 0x80;
constexpr std::uint32_t kEepromAddressMask = 0x0FFF;

std::uint32_t Address(std::uint8_t high, std::uint8_t low) {
  return (static_cast<std::uint32_t>(high) << 8) | low;
}

}  // namespace

SimulatedTarget::SimulatedTarget(Clock& clock)
    : clock_(clock),
      virtual_clock_(nullptr),
      microseconds_per_access_(0),
      lines_(kResetLine),
      miso_pass_mask_(kMisoBit),
      unplug_after_frames_(kNever) {
  page_buffer_.fill(0xFF);
}

SimulatedTarget::SimulatedTarget(VirtualClock& clock, std::uint32_t microseconds_per_access)
    : clock_(clock),
      virtual_clock_(&clock),
      microseconds_per_access_(microseconds_per_access),
      lines_(kResetLine),
      miso_pass_mask_(kMisoBit),
      unplug_after_frames_(kNever) {
  page_buffer_.fill(0xFF);
}

void SimulatedTarget::PassAccessTime() {
  if (virtual_clock_ != nullptr) {
    virtual_clock_->Advance(microseconds_per_access_);
  }
}

void SimulatedTarget::Write(std::uint16_t address, std::uint8_t value) {
  PassAccessTime();
  ++counters_.port_writes;
  if (address != kDataRegister) {
    return;
  }
  const std::uint8_t changed = (lines_ ^ value) & (kResetLine | kClockLine);
  lines_ = value;
  if (changed == 0 || !plugged_in_) {
    return;
  }
  if ((changed & kResetLine) != 0) {
    if ((value & kResetLine) != 0) {
      OnResetReleased();
    } else {
      OnResetHeld();
    }
  } else if ((value & kResetLine) == 0) {
    if ((value & kClockLine) != 0) {
      OnRisingEdge();
    } else {
      OnFallingEdge();
    }
  }
}

std::uint8_t SimulatedTarget::Read(std::uint16_t address) {
  PassAccessTime();
  if (address != kStatusRegister) {
    return kNothingAtAddress;
  }
  ++counters_.status_reads;
  return static_cast<std::uint8_t>((miso_ & miso_pass_mask_) | status_constant_bits_);
}

void SimulatedTarget::OnResetHeld() {
  if ((lines_ & kClockLine) == 0) {
    both_low_since_ = Now();
  }
}

void SimulatedTarget::OnResetReleased() {
  if (busy_.UnderWay()) {
    if (!busy_.DoneBy(Now())) {
      ++counters_.releases_while_busy;
    }
    InterruptBusy();
  }
  mode_ = Mode::kWaitingForEnable;
  listening_ = false;
  bits_ = 0;
  frame_position_ = 0;
  shift_out_ = 0;
  miso_ = 0;
  page_buffer_.fill(0xFF);
}

void SimulatedTarget::OnRisingEdge() {
  if (!listening_) {
    if (Now() - both_low_since_ < kSettleMicroseconds) {
      return;
    }
    listening_ = true;
  }
  if (bits_ == 0 && frame_position_ == 0 && busy_.UnderWay()) {
    InterruptBusy();
  }
  shift_in_ = static_cast<std::uint8_t>((shift_in_ << 1) | ((lines_ & kMosiLine) != 0 ? 1 : 0));
  if (++bits_ == 8) {
    bits_ = 0;
    OnByte(shift_in_);
  }
}

void SimulatedTarget::OnFallingEdge() {
  if (!listening_) {
    both_low_since_ = Now();
    return;
  }
  miso_ = ((shift_out_ << bits_) & 0x80) != 0 ? kMisoBit : 0;
}

void SimulatedTarget::OnByte(std::uint8_t received) {
  const std::uint8_t position = frame_position_;
  frame_[position] = received;
  frame_position_ = static_cast<std::uint8_t>((position + 1) & 3);
  if (position == 1 && mode_ == Mode::kWaitingForEnable && frame_[0] == kProgrammingGroup &&
      received == kEnable) {
    mode_ = Mode::kEnabled;
  } else if (position == 3) {
    FinishFrame();
  }
  if (mode_ != Mode::kEnabled) {
    shift_out_ = 0x00;
  } else if (position == 2) {
    shift_out_ = Answer();
  } else {
    shift_out_ = received;
  }
}

std::uint8_t SimulatedTarget::Answer() const {
  const std::uint8_t echo = frame_[2];
  switch (frame_[0]) {
    case kReadFlashLow:
    case kReadFlashHigh:
      if (memories_.ReadProtected()) {
        return kLockedReadValue;
      }
      return memories_.flash[Address(frame_[1], frame_[2]) * 2 + (frame_[0] == kReadFlashHigh ? 1 : 0)];
    case kReadEeprom:
      if (memories_.ReadProtected()) {
        return kLockedReadValue;
      }
      return memories_.eeprom[Address(frame_[1], frame_[2]) & kEepromAddressMask];
    case kReadSignature:
      return echo < signature_.size() ? signature_[echo] : echo;
    case kReadLockBits:
      return memories_.lock_bits;
    default:
      return echo;
  }
}

void SimulatedTarget::FinishFrame() {
  ++frames_heard_;
  if (mode_ == Mode::kEnabled) {
    Execute();
  } else {
    ++counters_.instructions.ignored;
  }
  if (frames_heard_ == unplug_after_frames_) {
    Unplug(unplug_miso_level_);
  }
}

void SimulatedTarget::Execute() {
  const auto [opcode, second, third, fourth] = frame_;
  InstructionCounts& counts = counters_.instructions;
  switch (opcode) {
    case kProgrammingGroup:
      if (second == kEnable) {
        ++counts.programming_enables;
      } else if (second == kErase) {
        ++counts.chip_erases;
        StartBusy(BusyOperation::Kind::kChipErase, busy_times_.erase_ms);
        mode_ = Mode::kErasedAwaitingReset;
      } else if ((second | kLockBitsMask) == kLockBitsUnprogrammed) {
        ++counts.lock_writes;
        busy_.value = second;
        StartBusy(BusyOperation::Kind::kLockWrite, busy_times_.lock_ms);
      } else {
        ++counts.ignored;
      }
      break;
    case kLoadPageLow:
    case kLoadPageHigh:
      ++counts.page_loads;
      page_buffer_[(third & kPageWordMask) * 2 + (opcode == kLoadPageHigh ? 1 : 0)] = fourth;
      break;
    case kWritePage:
      ++counts.page_writes;
      if (!memories_.WriteProtected()) {
        busy_.address = Address(second, third & kPageAddressLowMask) / (kChipPageBytes / 2);
        busy_.page = page_buffer_;
        StartBusy(BusyOperation::Kind::kPageWrite, busy_times_.flash_ms);
      }
      page_buffer_.fill(0xFF);
      break;
    case kWriteEeprom:
      ++counts.eeprom_writes;
      if (!memories_.WriteProtected()) {
        busy_.address = Address(second, third) & kEepromAddressMask;
        busy_.value = fourth;
        StartBusy(BusyOperation::Kind::kEepromWrite, busy_times_.eeprom_ms);
      }
      break;
    case kReadFlashLow:
    case kReadFlashHigh:
      ++counts.flash_reads;
      break;
    case kReadEeprom:
      ++counts.eeprom_reads;
      break;
    case kReadSignature:
      ++counts.signature_reads;
      break;
    case kReadLockBits:
      ++counts.lock_reads;
      break;
    default:
      ++counts.ignored;
      break;
  }
}

void SimulatedTarget::StartBusy(BusyOperation::Kind kind, std::uint32_t milliseconds) {
  busy_.kind = kind;
  busy_.done_at_microseconds = Now() + static_cast<std::uint64_t>(milliseconds) * 1000;
}

// Something reached the chip that it can take only when it is not busy.
void SimulatedTarget::InterruptBusy() {
  if (busy_.DoneBy(Now())) {
    CompleteBusy();
  } else {
    ++counters_.timing_violations;
    busy_.kind = BusyOperation::Kind::kNone;
  }
}

void SimulatedTarget::CompleteBusy() {
  busy_.ApplyTo(memories_);
  changed_ = true;
  if (busy_.kind == BusyOperation::Kind::kPageWrite) {
    ++counters_.pages_written;
  }
  busy_.kind = BusyOperation::Kind::kNone;
}

void SimulatedTarget::Settle() {
  if (busy_.UnderWay() && busy_.DoneBy(Now())) {
    CompleteBusy();
  }
}

std::span<std::uint8_t> SimulatedTarget::Flash() {
  Settle();
  changed_ = true;
  return memories_.flash;
}

std::span<std::uint8_t> SimulatedTarget::Eeprom() {
  Settle();
  changed_ = true;
  return memories_.eeprom;
}

std::uint8_t SimulatedTarget::LockBits() {
  Settle();
  return memories_.lock_bits;
}

void SimulatedTarget::SetLockBits(std::uint8_t lock_byte) {
  Settle();
  changed_ = true;
  memories_.lock_bits = lock_byte | static_cast<std::uint8_t>(~kLockBitsMask);
}

std::optional<Error> SimulatedTarget::LoadStateFile(const std::string& path) {
  if (std::optional<Error> error = ReadStateFile(path, memories_)) {
    return error;
  }
  busy_.kind = BusyOperation::Kind::kNone;
  changed_ = false;
  return std::nullopt;
}

std::optional<Error> SimulatedTarget::SaveStateFile(const std::string& path) const {
  if (!busy_.UnderWay() || !busy_.DoneBy(Now())) {
    return WriteStateFile(path, memories_);
  }
  ChipMemories settled = memories_;
  busy_.ApplyTo(settled);
  return WriteStateFile(path, settled);
}

void SimulatedTarget::ForceMiso(bool level) {
  miso_pass_mask_ = 0;
  status_constant_bits_ = static_cast<std::uint8_t>(other_status_bits_ | (level ? kMisoBit : 0));
}

void SimulatedTarget::SetOtherStatusBits(std::uint8_t bits) {
  other_status_bits_ = bits & static_cast<std::uint8_t>(~kMisoBit);
  status_constant_bits_ = static_cast<std::uint8_t>(other_status_bits_ | (status_constant_bits_ & kMisoBit));
}

void SimulatedTarget::StickMiso(bool level) { ForceMiso(level); }

void SimulatedTarget::Unplug(bool miso_level) {
  plugged_in_ = false;
  ForceMiso(miso_level);
}

void SimulatedTarget::UnplugAfterInstructions(std::uint64_t instructions, bool miso_level) {
  if (instructions == 0) {
    Unplug(miso_level);
    return;
  }
  unplug_after_frames_ = frames_heard_ + instructions;
  unplug_miso_level_ = miso_level;
}
