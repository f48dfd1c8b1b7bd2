#include "cables/ftdi/ftdi_link.h"

#include <array>
#include <utility>

#include "cables/ftdi/ftdi_clock.h"

std::size_t BufferTowardsHost(FtdiChipType type) {
  switch (type) {
    case FtdiChipType::kFt232R:
      return 256;
    case FtdiChipType::kFt232H:
      return 1024;
    case FtdiChipType::kFt2232H:
      return 4096;
    case FtdiChipType::kOther:
      break;
  }
  return 64;  // a full-speed packet, the least any chip holds
}

std::optional<Error> FirstFailure(std::initializer_list<FtdiStep> steps) {
  for (const FtdiStep& step : steps) {
    if (std::optional<Error> error = step()) {
      return error;
    }
  }
  return std::nullopt;
}

std::uint8_t DrivenPins(const FtdiPins& pins) {
  return static_cast<std::uint8_t>((1U << pins.reset) | (1U << pins.clock) | (1U << pins.mosi));
}

FtdiLink::FtdiLink(std::unique_ptr<FtdiChip> chip, std::string device_name, FtdiPins pins)
    : chip_(std::move(chip)), device_name_(std::move(device_name)), pins_(pins) {}

void FtdiLink::SetLines(LineState state) {
  released_ = state == LineState::kReleased;
  switch (state) {
    case LineState::kAllLow:
    case LineState::kHeld:
      DriveReset(std::array{false});
      return;
    case LineState::kResetReleased:
      DriveReset(std::array{true});
      return;
    case LineState::kReleased:
      // As the port: the held levels once more, then /RES let go.
      DriveReset(std::array{false, true});
      return;
  }
}

void FtdiLink::ReleaseIfHeld() {
  if (!released_) {
    SetLines(LineState::kReleased);
  }
}

std::optional<Error> FtdiLink::TakeFailure() {
  const std::optional<Failure> failure = std::exchange(failure_, std::nullopt);
  if (!failure) {
    return std::nullopt;
  }
  return FtdiFailureInUse(device_name_, failure->writing, failure->cause);
}

std::optional<Error> FtdiLink::TakeSetupFailure() {
  std::optional<Failure> failure = std::exchange(failure_, std::nullopt);
  if (!failure) {
    return std::nullopt;
  }
  failure->cause.object = device_name_;
  return std::move(failure->cause);
}

bool FtdiLink::Write(std::span<const std::uint8_t> bytes) { return Keep(chip_->Write(bytes), true); }

bool FtdiLink::Read(std::span<std::uint8_t> bytes) { return Keep(chip_->Read(bytes), false); }

bool FtdiLink::SubmitWrite(std::span<const std::uint8_t> bytes) {
  return Keep(chip_->SubmitWrite(bytes), true);
}

bool FtdiLink::SubmitRead(std::span<std::uint8_t> bytes) { return Keep(chip_->SubmitRead(bytes), false); }

bool FtdiLink::FinishWrite() { return Keep(chip_->FinishWrite(), true); }

bool FtdiLink::FinishRead() { return Keep(chip_->FinishRead(), false); }

void FtdiLink::LeaveBitMode() {
  chip_->SetBitMode(0, FtdiBitMode::kReset);
}

bool FtdiLink::Keep(std::optional<Error> error, bool writing) {
  if (!error) {
    return true;
  }
  // Nothing of the failed exchange is left to be taken for a later one's.
  chip_->CancelTransfers();
  chip_->Purge();
  if (!failure_) {
    failure_ = Failure{std::move(*error), writing};
  }
  return false;
}

std::optional<Error> SlowestClockRefusal(const std::string& device_name, const std::string& mode,
                                         double slowest_hz, std::uint32_t asked_hz) {
  // Said and compared in the same whole Hz, so that the figure the
  // refusal gives is taken.
  const std::uint32_t said = SaidHz(slowest_hz);
  if (said <= asked_hz) {
    return std::nullopt;
  }
  const std::string slowest = std::to_string(said);
  Error error{Error::Kind::Cable, device_name, 0, "its slowest in " + mode + " mode is " + slowest + " Hz"};
  error.lead = "Can't clock SCK at " + std::to_string(asked_hz) + " Hz on the FTDI device " + device_name;
  error.hint = "Give --sck-hz " + slowest +
               " or more: a target whose crystal needs a slower clock cannot be programmed through "
               "this cable.";
  return error;
}

Error FtdiFailureInUse(const std::string& device_name, bool writing, const Error& cause) {
  Error error{Error::Kind::Cable, device_name, cause.error_number, cause.reason};
  error.lead = std::string("The cable failed: ") + (writing ? "writing to" : "reading from") +
               " the FTDI device " + device_name;
  // The bus's own remedy where it words one (the Windows driver's).
  error.hint = !cause.hint.empty() ? cause.hint
                                   : "Check that the cable is still plugged in (lsusb lists it), "
                                     "then run the command again.";
  return error;
}

void TakeMissingReplies(std::size_t first, std::size_t count, const ReplyTaker& take) {
  for (std::size_t index = first; index < count; ++index) {
    if (!take(index, Reply{})) {
      return;
    }
  }
}
