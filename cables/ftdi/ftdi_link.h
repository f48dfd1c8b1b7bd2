#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cables/ftdi/ftdi_chip.h"
#include "cables/ftdi/ftdi_settings.h"
#include "device/link.h"
#include "platform/error.h"
#include "platform/opening.h"

// What the chip holds for the host (its data sheet's transmit buffer)
// before it stops: bit-bang samples, MPSSE replies.
std::size_t BufferTowardsHost(FtdiChipType type);

// The first of the steps that fails, after which none is taken.
using FtdiStep = std::function<std::optional<Error>()>;
std::optional<Error> FirstFailure(std::initializer_list<FtdiStep> steps);

// The pins the link drives, a bit each: /RES, SCK and MOSI.
std::uint8_t DrivenPins(const FtdiPins& pins);

// The link of the FTDI cable on an opened chip: what the two modes share,
// the chip, its name for sentences and the first failure. Once started, its
// destruction leaves /RES released and the chip back in its reset bit mode,
// whatever failed before.
class FtdiLink : public Link {
 public:
  FtdiLink(const FtdiLink&) = delete;
  FtdiLink& operator=(const FtdiLink&) = delete;
  ~FtdiLink() override = default;

  // Each state as the port sets it, by the levels of /RES (SCK and MOSI
  // low) that the mode drives.
  void SetLines(LineState state) final;
  std::optional<Error> TakeFailure() override;
  // "in bit-bang mode: RES on DTR (bit 4), ..., SCK at 250000 Hz", for -v.
  virtual std::string Describe() const = 0;

 protected:
  FtdiLink(std::unique_ptr<FtdiChip> chip, std::string device_name, FtdiPins pins);

  // Drives /RES at each of these levels in turn (true: let go), SCK and
  // MOSI low, in one write; at most two levels.
  virtual void DriveReset(std::span<const bool> levels) = 0;
  // The release of /RES that a destructor owes, unless the lines already
  // are released.
  void ReleaseIfHeld();
  // For a setup that lets /RES go in its own commands.
  void MarkReleased() { released_ = true; }

  // False and the failure kept when the chip refused. After a failure the
  // rest of a batch is not sent: its replies read as MISO low.
  bool Write(std::span<const std::uint8_t> bytes);
  bool Read(std::span<std::uint8_t> bytes);
  // The same kept in flight (FtdiChip's). After a failure no transfer is
  // left in flight, so that the lines can be set once more, and the chip
  // holds nothing of it either way.
  bool SubmitWrite(std::span<const std::uint8_t> bytes);
  bool SubmitRead(std::span<std::uint8_t> bytes);
  bool FinishWrite();
  bool FinishRead();
  // The reset bit mode, every pin an input, the failure of the way there
  // forgotten: the end of the link.
  void LeaveBitMode();
  // The first failure while the link is set up, as the opening's Error of
  // the device (the entry words it), and forgotten.
  std::optional<Error> TakeSetupFailure();

  const FtdiPins& pins() const { return pins_; }
  const std::string& device_name() const { return device_name_; }

 private:
  struct Failure {
    Error cause;
    bool writing;
  };
  // False for a failure, which is kept, every transfer in flight then
  // cancelled.
  bool Keep(std::optional<Error> error, bool writing);

  std::unique_ptr<FtdiChip> chip_;
  std::string device_name_;
  FtdiPins pins_;
  std::optional<Failure> failure_;
  bool released_ = false;
};

// The refusal of a clock that the chip cannot bring down to `asked_hz` in
// `mode`: its slowest would run the target faster than asked.
std::optional<Error> SlowestClockRefusal(const std::string& device_name, const std::string& mode,
                                         double slowest_hz, std::uint32_t asked_hz);

// A failure of the chip in use: unplugged, its USB gone.
Error FtdiFailureInUse(const std::string& device_name, bool writing, const Error& cause);

// Hands every reply of a batch that never came to `take`, from `first` on,
// as MISO low gives them, until `take` says false.
void TakeMissingReplies(std::size_t first, std::size_t count, const ReplyTaker& take);
