#include "cables/ftdi/ftdi_bitbang_link.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kBytesPerBit = 2;
constexpr std::size_t kBytesPerInstruction = 4 * 8 * kBytesPerBit;
// A round: large, so that the chip seldom waits for the frame of the next
// round's read (each round has one, and only one read may be in flight),
// yet whole instructions, so that a batch ended early ends whole.
constexpr std::size_t kRoundBytes = 1024 * kBytesPerInstruction;
// Past the latency timer the chip sends a partial packet of samples; the
// shortest keeps a round's last samples from waiting for it.
constexpr std::uint8_t kLatencyMs = 1;

std::string PinName(FtdiChipType type, unsigned bit) {
  if (type == FtdiChipType::kFt232R) {
    constexpr std::array<const char*, 8> kNames{"TXD", "RXD", "RTS", "CTS", "DTR", "DSR", "DCD", "RI"};
    return std::string(kNames[bit]) + " (bit " + std::to_string(bit) + ")";
  }
  return "ADBUS" + std::to_string(bit);
}

}  // namespace

Opening<FtdiBitbangLink> FtdiBitbangLink::Start(std::unique_ptr<FtdiChip> chip, FtdiChipType type,
                                                std::string device_name, FtdiPins pins,
                                                std::uint32_t sck_hz) {
  const BitbangClock clock = ChooseBitbangClock(type, sck_hz);
  if (std::optional<Error> refused = SlowestClockRefusal(device_name, "bit-bang", clock.sck_hz, sck_hz)) {
    return {nullptr, std::move(refused)};
  }
  FtdiChip& opened = *chip;
  std::unique_ptr<FtdiBitbangLink> link(
      new FtdiBitbangLink(std::move(chip), type, std::move(device_name), pins, clock));
  // The baud rate first: a driver may scale it once bit-bang is on.
  if (std::optional<Error> error = FirstFailure({
          [&] { return opened.SetBaudRate(clock.baud); },
          [&] { return opened.SetLatencyTimer(kLatencyMs); },
          [&] { return opened.Purge(); },
          [&] { return opened.SetBitMode(DrivenPins(pins), FtdiBitMode::kSyncBitbang); },
      })) {
    error->object = link->device_name();
    return {nullptr, std::move(error)};
  }
  link->SetLines(LineState::kReleased);
  if (std::optional<Error> failure = link->TakeSetupFailure()) {
    return {nullptr, std::move(failure)};
  }
  return {std::move(link), std::nullopt};
}

FtdiBitbangLink::FtdiBitbangLink(std::unique_ptr<FtdiChip> chip, FtdiChipType type,
                                 std::string device_name, FtdiPins pins, BitbangClock clock)
    : FtdiLink(std::move(chip), std::move(device_name), pins),
      type_(type),
      clock_(clock),
      buffer_(BufferTowardsHost(type)) {}

FtdiBitbangLink::~FtdiBitbangLink() {
  ReleaseIfHeld();
  ReadPendingSamples();
  LeaveBitMode();
}

std::uint8_t FtdiBitbangLink::Pins(bool reset, bool clock, bool mosi) const {
  return static_cast<std::uint8_t>((reset ? 1U << pins().reset : 0U) | (clock ? 1U << pins().clock : 0U) |
                                   (mosi ? 1U << pins().mosi : 0U));
}

void FtdiBitbangLink::DriveReset(std::span<const bool> levels) {
  std::array<std::uint8_t, 2> bytes{};
  std::transform(levels.begin(), levels.end(), bytes.begin(),
                 [this](bool released) { return Pins(released, false, false); });
  WriteLines(std::span(bytes).first(levels.size()));
}

void FtdiBitbangLink::WriteLines(std::span<const std::uint8_t> bytes) {
  if (pending_samples_ + bytes.size() > buffer_ && !ReadPendingSamples()) {
    return;
  }
  // A failure purges the chip of the samples still to be read.
  pending_samples_ = Write(bytes) ? pending_samples_ + bytes.size() : 0;
}

bool FtdiBitbangLink::ReadPendingSamples() {
  if (pending_samples_ == 0) {
    return true;
  }
  samples_.resize(pending_samples_);
  pending_samples_ = 0;
  return Read(samples_);
}

void FtdiBitbangLink::Send(std::span<const Instruction> instructions) { Stream(instructions, nullptr); }

void FtdiBitbangLink::Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) {
  Stream(instructions, &take);
}

void FtdiBitbangLink::Stream(std::span<const Instruction> instructions, const ReplyTaker* take) {
  // The pins of a bit, worked out once for the batch rather than per bit.
  const std::uint8_t mosi_low = Pins(false, false, false);
  const std::uint8_t mosi_high = Pins(false, false, true);
  const std::uint8_t sck = Pins(false, true, false);
  stream_.resize(instructions.size() * kBytesPerInstruction + 1);
  std::size_t at = 0;
  for (const Instruction& instruction : instructions) {
    for (const std::uint8_t byte : instruction) {
      for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
        const std::uint8_t low = (byte & mask) != 0 ? mosi_high : mosi_low;
        stream_[at++] = low;
        stream_[at++] = static_cast<std::uint8_t>(low | sck);
      }
    }
  }
  // The closing byte: SCK low, as the port leaves it between batches.
  const std::size_t closing = at;
  stream_[closing] = mosi_low;
  samples_.resize(stream_.size());
  std::size_t sent = 0;
  std::size_t replied = 0;
  bool taking = take != nullptr;
  while (sent < stream_.size()) {
    std::size_t count = std::min(kRoundBytes, closing - sent);
    if (sent + count == closing) {
      ++count;
    }
    if (!Round(sent, count)) {
      if (taking) {
        TakeMissingReplies(replied, instructions.size(), *take);
      }
      return;
    }
    sent += count;
    for (; taking && (replied + 1) * kBytesPerInstruction <= sent; ++replied) {
      taking = (*take)(replied, ReplyAt(replied));
    }
    if (take != nullptr && !taking && sent < stream_.size()) {
      // Ended where an instruction ends, so that the chip keeps counting
      // frames where the next batch starts: SCK low again, the rest unsent.
      WriteLines(std::span(stream_).subspan(closing));
      return;
    }
  }
}

bool FtdiBitbangLink::Round(std::size_t first, std::size_t count) {
  // The samples of the line states before come back first.
  const std::size_t earlier = pending_samples_;
  pending_samples_ = 0;
  read_.resize(earlier + count);
  if (!SubmitRead(read_) || !SubmitWrite(std::span(stream_).subspan(first, count)) || !FinishRead() ||
      !FinishWrite()) {
    return false;
  }
  std::copy(read_.begin() + static_cast<std::ptrdiff_t>(earlier), read_.end(),
            samples_.begin() + static_cast<std::ptrdiff_t>(first));
  return true;
}

Reply FtdiBitbangLink::ReplyAt(std::size_t index) const {
  Reply reply{};
  const unsigned miso = 1U << pins().miso;
  const std::size_t first = index * kBytesPerInstruction + 1;
  for (std::size_t bit = 0; bit < 32; ++bit) {
    if ((samples_[first + bit * kBytesPerBit] & miso) != 0) {
      reply[bit / 8] |= static_cast<std::uint8_t>(0x80U >> (bit % 8));
    }
  }
  return reply;
}

std::string FtdiBitbangLink::Describe() const {
  std::string described = "in bit-bang mode: RES on " + PinName(type_, pins().reset) + ", SCK on " +
                          PinName(type_, pins().clock) + ", MOSI on " + PinName(type_, pins().mosi) +
                          ", MISO on " + PinName(type_, pins().miso) + ", SCK at ";
  // Whichever is slower sets the pace: the chip's clock, or the USB that
  // brings it every byte and takes every sample.
  const double usb = UsbBytesPerSecond(type_);
  if (clock_.bytes_per_second <= usb) {
    return described + std::to_string(SaidHz(clock_.sck_hz)) + " Hz";
  }
  return described + "most " + std::to_string(SaidHz(clock_.sck_hz)) + " Hz, which the USB (about " +
         std::to_string(static_cast<int>(usb / 1e6)) + " MB/s of samples) holds near " +
         std::to_string(SaidHz(usb / static_cast<double>(kBytesPerBit))) + " Hz";
}
