#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cables/ftdi/ftdi_clock.h"
#include "cables/ftdi/ftdi_link.h"

// Synchronous bit-bang: every byte written drives the pins, and the chip
// samples them just before, one sample for the host per byte. Each bit of
// an instruction is two bytes, MOSI with SCK low, then SCK high; its MISO
// is the sample taken before SCK rises, where the port reads the status
// register, and a batch ends with SCK low again. A batch goes as one
// stream, in rounds of many instructions: each round's read is in flight
// before the write that makes its samples, so that the chip plays on while
// its samples drain, at the pace of the USB or of the clock, whichever is
// slower. The samples of the line states are read with the next batch.
class FtdiBitbangLink final : public FtdiLink {
 public:
  // Takes the chip into bit-bang mode with /RES released.
  static Opening<FtdiBitbangLink> Start(std::unique_ptr<FtdiChip> chip, FtdiChipType type,
                                        std::string device_name, FtdiPins pins,
                                        std::uint32_t sck_hz);
  ~FtdiBitbangLink() override;

  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;
  std::string Describe() const override;

 private:
  FtdiBitbangLink(std::unique_ptr<FtdiChip> chip, FtdiChipType type, std::string device_name,
                  FtdiPins pins, BitbangClock clock);

  void DriveReset(std::span<const bool> levels) override;
  std::uint8_t Pins(bool reset, bool clock, bool mosi) const;
  void WriteLines(std::span<const std::uint8_t> bytes);
  // The stream of the batch, its samples read back round by round; after
  // each round the replies it completed go to `take`, when there is one.
  void Stream(std::span<const Instruction> instructions, const ReplyTaker* take);
  // `count` bytes of the stream from `first`, with their samples.
  bool Round(std::size_t first, std::size_t count);
  bool ReadPendingSamples();
  // The reply of the batch's instruction `index` from its samples.
  Reply ReplyAt(std::size_t index) const;

  FtdiChipType type_;
  BitbangClock clock_;
  std::size_t buffer_;                // of samples, in the chip
  std::size_t pending_samples_ = 0;  // written, not read yet
  std::vector<std::uint8_t> stream_;
  std::vector<std::uint8_t> samples_;  // of the batch, in its order
  std::vector<std::uint8_t> read_;     // of one round
};
