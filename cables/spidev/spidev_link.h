#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cables/gpio/gpio_chip.h"
#include "cables/spidev/spi_bus.h"
#include "device/link.h"

// The most transfers one SPI_IOC_MESSAGE may carry: its argument's size
// has 14 bits, and a transfer takes 32 bytes.
inline constexpr std::size_t kMostTransfersPerMessage = 511;
// What one 4-byte transfer takes of the driver's buffer: the kernel rounds
// each transfer up to its DMA alignment there, at most 128 bytes (arm64).
inline constexpr std::size_t kBufferBytesPerTransfer = 128;

// The level of /RES that lets the target run: the cable requests the line
// at it, and the link starts from it and leaves it there.
inline constexpr int kResetReleasedLevel = 1;

// How many instructions, a transfer each, fit one message on a driver
// buffer of `buffer_bytes`: at least one.
std::size_t InstructionsPerMessage(std::size_t buffer_bytes);

// The link of the SPI cable: the bus clocks whole instructions, a transfer
// each, in as few messages as the driver's buffer allows; /RES is a GPIO
// line of its own. SCK and MOSI are the controller's and idle low between
// messages (mode 0), so the line states are /RES alone. When it goes, it
// leaves /RES released (the target runs). A message or a set of /RES that
// fails is kept as the cable's failure; a failed message gives replies of
// 0, as a line that cannot be read gives no MISO.
class SpidevLink final : public Link {
 public:
  SpidevLink(std::unique_ptr<SpiBus> bus, std::string node, std::unique_ptr<GpioChip> reset,
             std::string reset_chip);
  SpidevLink(const SpidevLink&) = delete;
  SpidevLink& operator=(const SpidevLink&) = delete;
  ~SpidevLink() override;

  void SetLines(LineState state) override;
  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;
  std::optional<Error> TakeFailure() override;

 private:
  void Keep(Error failure);

  std::unique_ptr<SpiBus> bus_;
  std::string node_;
  std::unique_ptr<GpioChip> reset_;
  std::string reset_chip_;
  std::size_t per_message_;
  int reset_level_ = kResetReleasedLevel;
  std::vector<Reply> replies_;
  std::optional<Error> failure_;
};
