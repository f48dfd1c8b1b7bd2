#include "cables/gpio/gpio_backend.h"

#include <cerrno>
#include <utility>

#include "cables/gpio/gpio_failure.h"

namespace {

// The outputs in the order reset, MOSI, clock.
std::array<int, 3> LevelsOf(std::uint8_t line_byte) {
  return {(line_byte & kResetLine) != 0 ? 1 : 0, (line_byte & kMosiLine) != 0 ? 1 : 0,
          (line_byte & kClockLine) != 0 ? 1 : 0};
}

// As ReleaseTarget leaves the lines: the target runs.
constexpr std::array<int, 3> kReleased = {1, 0, 0};

Error LineError(const GpioLines& lines, int error_number, std::string reason) {
  return {Error::Kind::Cable, lines.chip, error_number, std::move(reason)};
}

}  // namespace

GpioBackend::GpioBackend(std::unique_ptr<GpioChip> chip, std::string chip_name)
    : chip_(std::move(chip)), chip_name_(std::move(chip_name)), levels_(kReleased) {}

GpioBackend::~GpioBackend() {
  // A failure now has no command left to report it.
  if (levels_ != kReleased) {
    chip_->SetOutputs(kReleased);
  }
}

void GpioBackend::Write(std::uint16_t address, std::uint8_t value) {
  if (address != kDataRegister) {
    return;
  }
  const std::array<int, 3> levels = LevelsOf(value);
  if (levels == levels_) {
    return;
  }
  // Lines that were not set keep their old levels: the next write tries again.
  if (const int error_number = chip_->SetOutputs(levels); error_number != 0) {
    Keep(true, error_number);
    return;
  }
  levels_ = levels;
}

std::uint8_t GpioBackend::Read(std::uint16_t address) {
  if (address != kStatusRegister) {
    return 0x00;
  }
  const GpioChip::InputReading input = chip_->GetInput();
  if (input.error_number != 0) {
    Keep(false, input.error_number);
  }
  return input.level != 0 ? kMisoBit : 0x00;
}

std::optional<Error> GpioBackend::TakeFailure() { return std::exchange(failure_, std::nullopt); }

void GpioBackend::Keep(bool setting, int error_number) {
  if (!failure_) {
    failure_ = GpioFailureInUse(chip_name_, setting, error_number);
  }
}

Opening<PortBackend> OpenGpioPort(const GpioLines& lines, const GpioChipOpener& open) {
  Opening<GpioChip> chip = open(lines.chip);
  if (chip.error) {
    return {nullptr, std::move(chip.error)};
  }
  const unsigned count = chip.opened->LineCount();
  for (const unsigned offset : {lines.reset, lines.mosi, lines.clock, lines.miso}) {
    if (offset >= count) {
      return {nullptr, LineError(lines, ERANGE, "line " + std::to_string(offset) + " is beyond its " +
                                            std::to_string(count) + " lines")};
    }
    if (const std::string consumer = chip.opened->Consumer(offset); !consumer.empty()) {
      return {nullptr,
              LineError(lines, EBUSY, "line " + std::to_string(offset) + " is in use by " + consumer)};
    }
  }
  if (std::optional<Error> error =
          chip.opened->Request({lines.reset, lines.mosi, lines.clock}, kReleased, lines.miso)) {
    return {nullptr, std::move(error)};
  }
  return {std::make_unique<GpioBackend>(std::move(chip.opened), lines.chip), std::nullopt};
}
