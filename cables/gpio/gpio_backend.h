#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cables/gpio/gpio_chip.h"
#include "device/port_backend.h"
#include "platform/opening.h"

// Which chip and which of its lines carry the cable's four signals.
struct GpioLines {
  std::string chip;
  unsigned reset = 0;
  unsigned mosi = 0;
  unsigned clock = 0;
  unsigned miso = 0;

  bool operator==(const GpioLines&) const = default;
};

// The cable on GPIO lines: the data register's /RES, MOSI and SCK bits
// (port_wiring.h) drive three output lines, set together and only when a
// level changes; the MISO line is the status register's MISO bit. When it
// goes, it leaves /RES released (the target runs), MOSI and SCK low, and
// gives the lines back. A set or a read that fails is kept as the
// cable's failure, with the chip's name; a failed read gives no MISO.
class GpioBackend final : public PortBackend {
 public:
  GpioBackend(std::unique_ptr<GpioChip> chip, std::string chip_name);
  GpioBackend(const GpioBackend&) = delete;
  GpioBackend& operator=(const GpioBackend&) = delete;
  ~GpioBackend() override;

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override;
  std::optional<Error> TakeFailure() override;

 private:
  void Keep(bool setting, int error_number);

  std::unique_ptr<GpioChip> chip_;
  std::string chip_name_;
  std::array<int, 3> levels_;
  std::optional<Error> failure_;
};

using GpioChipOpener = std::function<Opening<GpioChip>(const std::string& name)>;

// Opens the chip, checks the lines (on the chip, free) and takes them.
Opening<PortBackend> OpenGpioPort(const GpioLines& lines, const GpioChipOpener& open = OpenGpioChip);
