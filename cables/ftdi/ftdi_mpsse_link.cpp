#include "cables/ftdi/ftdi_mpsse_link.h"

#include <algorithm>

namespace {

// AN_108's opcodes.
constexpr std::uint8_t kBytesOutFalling = 0x11;
constexpr std::uint8_t kBytesOutFallingInRising = 0x31;
constexpr std::uint8_t kSetLowByte = 0x80;
constexpr std::uint8_t kReadLowByte = 0x81;
constexpr std::uint8_t kLoopbackOff = 0x85;
constexpr std::uint8_t kClockDivisor = 0x86;
constexpr std::uint8_t kSendImmediate = 0x87;
constexpr std::uint8_t kDivideBy5Off = 0x8A;
constexpr std::uint8_t kThreePhaseOff = 0x8D;
constexpr std::uint8_t kAdaptiveOff = 0x97;
// An opcode the MPSSE does not know, which it answers with 0xFA and the
// opcode: the answer shows that the MPSSE runs and the buffers are empty.
constexpr std::uint8_t kBadOpcode = 0xAA;
constexpr std::uint8_t kBadOpcodeAnswer = 0xFA;
// A clock-data-bytes command takes 1 to 65536 bytes.
constexpr std::size_t kLargestCommandBytes = 65536;
constexpr std::uint8_t kLatencyMs = 1;

}  // namespace

Opening<FtdiMpsseLink> FtdiMpsseLink::Start(std::unique_ptr<FtdiChip> chip, FtdiChipType type,
                                            std::string device_name, FtdiPins pins,
                                            std::uint32_t sck_hz) {
  const MpsseClock clock = ChooseMpsseClock(sck_hz);
  if (std::optional<Error> refused = SlowestClockRefusal(device_name, "MPSSE", clock.sck_hz, sck_hz)) {
    return {nullptr, std::move(refused)};
  }
  FtdiChip& opened = *chip;
  std::unique_ptr<FtdiMpsseLink> link(
      new FtdiMpsseLink(std::move(chip), type, std::move(device_name), pins, clock));
  if (std::optional<Error> error = FirstFailure({
          [&] { return opened.SetBitMode(0, FtdiBitMode::kReset); },
          [&] { return opened.SetLatencyTimer(kLatencyMs); },
          [&] { return opened.Purge(); },
          [&] { return opened.SetBitMode(0, FtdiBitMode::kMpsse); },
      })) {
    error->object = link->device_name();
    return {nullptr, std::move(error)};
  }
  const std::uint16_t divisor = link->clock_.divisor;
  link->commands_ = {kDivideBy5Off, kAdaptiveOff, kThreePhaseOff, kLoopbackOff, kClockDivisor,
                     static_cast<std::uint8_t>(divisor & 0xFF), static_cast<std::uint8_t>(divisor >> 8)};
  link->PutLines(true);
  link->MarkReleased();
  link->commands_.push_back(kBadOpcode);
  link->replies_.resize(2);
  if (link->Write(link->commands_) && link->Read(link->replies_) &&
      link->replies_ != std::vector<std::uint8_t>{kBadOpcodeAnswer, kBadOpcode}) {
    return {nullptr, Error{Error::Kind::Cable, link->device_name(), 0, "its MPSSE does not answer"}};
  }
  if (std::optional<Error> failure = link->TakeSetupFailure()) {
    return {nullptr, std::move(failure)};
  }
  return {std::move(link), std::nullopt};
}

FtdiMpsseLink::FtdiMpsseLink(std::unique_ptr<FtdiChip> chip, FtdiChipType type,
                             std::string device_name, FtdiPins pins, MpsseClock clock)
    : FtdiLink(std::move(chip), std::move(device_name), pins),
      clock_(clock),
      replies_per_chunk_(BufferTowardsHost(type) / sizeof(Reply)) {}

FtdiMpsseLink::~FtdiMpsseLink() {
  ReleaseIfHeld();
  LeaveBitMode();
}

void FtdiMpsseLink::PutLines(bool reset_released) {
  const auto levels = static_cast<std::uint8_t>(reset_released ? 1U << pins().reset : 0U);
  commands_.insert(commands_.end(), {kSetLowByte, levels, DrivenPins(pins())});
}

void FtdiMpsseLink::DriveReset(std::span<const bool> levels) {
  commands_.clear();
  for (const bool released : levels) {
    PutLines(released);
  }
  Write(commands_);
}

void FtdiMpsseLink::PutInstructions(std::span<const Instruction> instructions, bool reading) {
  const std::size_t bytes = instructions.size() * sizeof(Instruction);
  for (std::size_t done = 0; done < bytes; done += kLargestCommandBytes) {
    const std::size_t length = std::min(kLargestCommandBytes, bytes - done) - 1;
    commands_.insert(commands_.end(), {reading ? kBytesOutFallingInRising : kBytesOutFalling,
                                       static_cast<std::uint8_t>(length & 0xFF),
                                       static_cast<std::uint8_t>(length >> 8)});
    const std::size_t first = done / sizeof(Instruction);
    const std::size_t count = (length + 1) / sizeof(Instruction);
    for (const Instruction& instruction : instructions.subspan(first, count)) {
      commands_.insert(commands_.end(), instruction.begin(), instruction.end());
    }
  }
}

void FtdiMpsseLink::Send(std::span<const Instruction> instructions) {
  commands_.clear();
  PutInstructions(instructions, false);
  commands_.insert(commands_.end(), {kReadLowByte, kSendImmediate});
  replies_.resize(1);
  if (Write(commands_)) {
    Read(replies_);
  }
}

void FtdiMpsseLink::Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) {
  for (std::size_t first = 0; first < instructions.size(); first += replies_per_chunk_) {
    const std::span<const Instruction> chunk =
        instructions.subspan(first, std::min(replies_per_chunk_, instructions.size() - first));
    commands_.clear();
    PutInstructions(chunk, true);
    commands_.push_back(kSendImmediate);
    replies_.resize(chunk.size() * sizeof(Reply));
    if (!Write(commands_) || !Read(replies_)) {
      TakeMissingReplies(first, instructions.size(), take);
      return;
    }
    for (std::size_t index = 0; index < chunk.size(); ++index) {
      Reply reply{};
      std::copy_n(replies_.begin() + static_cast<std::ptrdiff_t>(index * sizeof(Reply)), reply.size(),
                  reply.begin());
      if (!take(first + index, reply)) {
        return;
      }
    }
  }
}

std::string FtdiMpsseLink::Describe() const {
  return "in MPSSE mode: RES on ADBUS" + std::to_string(pins().reset) +
         ", SCK on ADBUS0, MOSI on ADBUS1, MISO on ADBUS2, SCK at " +
         std::to_string(SaidHz(clock_.sck_hz)) + " Hz";
}
