#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cables/ftdi/ftdi_clock.h"
#include "cables/ftdi/ftdi_link.h"

// The MPSSE: SPI mode 0 through its clock-data-bytes commands (out on the
// falling edge, in on the rising one, most significant bit first, SK idle
// low), /RES through its set-data-bits command. A batch goes as one buffer,
// cut only where its replies would overfill the chip's buffer towards the
// host; a batch without replies ends by reading the pins back, so that it
// has left the chip before the device layer's wait begins.
class FtdiMpsseLink final : public FtdiLink {
 public:
  // Takes the chip into MPSSE mode at its clock, with /RES released, and
  // sees that the MPSSE answers.
  static Opening<FtdiMpsseLink> Start(std::unique_ptr<FtdiChip> chip, FtdiChipType type,
                                      std::string device_name, FtdiPins pins, std::uint32_t sck_hz);
  ~FtdiMpsseLink() override;

  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;
  std::string Describe() const override;

 private:
  FtdiMpsseLink(std::unique_ptr<FtdiChip> chip, FtdiChipType type, std::string device_name,
                FtdiPins pins, MpsseClock clock);

  void DriveReset(std::span<const bool> levels) override;
  // Appends the set-data-bits command for these levels of /RES (SCK and
  // MOSI low).
  void PutLines(bool reset_released);
  // Appends a clock-data-bytes command for the instructions.
  void PutInstructions(std::span<const Instruction> instructions, bool reading);

  MpsseClock clock_;
  std::size_t replies_per_chunk_;
  std::vector<std::uint8_t> commands_;
  std::vector<std::uint8_t> replies_;
};
