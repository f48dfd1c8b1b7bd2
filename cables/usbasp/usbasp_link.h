#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cables/usbasp/usbasp_protocol.h"
#include "cables/usbasp/usbasp_usb.h"
#include "device/link.h"

// What the firmware of a USBasp offers, as it shows it at the start.
struct UsbaspFirmware {
  std::uint16_t release = 0;     // bcdDevice: 0x0104 for 1.04
  bool capabilities = false;     // answers GETCAPABILITIES (2011 and later)
  bool sets_clock = false;       // SETISPSCK (2009 and later)
  bool long_addresses = false;   // SETLONGADDRESS (2007 and later)
  // Its block requests are the published ones, whose write loads a page
  // without committing it; where the firmware is not known to be (no
  // release 1.01 to 1.04, no capabilities), every instruction goes by
  // TRANSMIT.
  bool known_blocks = false;
};

// The link of the USBasp cable. The firmware holds /RES while connected
// (CONNECT) and lets every line go when disconnected (DISCONNECT), which
// is also the reset pulse after the erase. Instructions go as the firmware
// publishes them, never one while it is disconnected (old firmware hangs,
// newer restarts): the enable by ENABLEPROG with the firmware's own
// retries (its reply: 0x53 at the third byte when the target echoed it);
// runs of page loads by its block write, in blocks shorter than the page
// size it is given, each the first of its page, so that its page counter
// never runs out and it never commits or polls (the ATmega103 forbids
// both: the host sends the page write itself and waits); runs of flash or
// EEPROM reads by its block read (a byte read in a block replies with that
// byte alone, the rest of its reply 0); anything else by TRANSMIT. A
// request that fails, or an answer no USBasp gives, is kept as the cable's
// failure and ends its batch with replies of 0. When it goes, the target
// is released.
class UsbaspLink final : public Link {
 public:
  // Asks the firmware what it offers and sets its clock to the fastest at
  // or below `sck_hz` before the first connect takes it: never the
  // firmware's own choice, which newer releases lower by themselves when an
  // enable fails. The target stays released. An Error of Kind::Cable
  // where the device fails, answers garbage or cannot clock that slowly.
  static Opening<UsbaspLink> Start(std::unique_ptr<UsbaspDevice> device, std::string name,
                                   std::uint16_t release, std::uint32_t sck_hz);
  UsbaspLink(const UsbaspLink&) = delete;
  UsbaspLink& operator=(const UsbaspLink&) = delete;
  ~UsbaspLink() override;

  void SetLines(LineState state) override;
  void Send(std::span<const Instruction> instructions) override;
  void Exchange(std::span<const Instruction> instructions, const ReplyTaker& take) override;
  std::optional<Error> TakeFailure() override;

  // "firmware 1.04, SCK at 187500 Hz (...)", for -v.
  std::string Describe() const;
  const UsbaspFirmware& firmware() const { return firmware_; }

 private:
  UsbaspLink(std::unique_ptr<UsbaspDevice> device, std::string name, UsbaspFirmware firmware,
             std::uint32_t sck_hz);

  // Each sends what it can from `at` on and gives back how many it handled;
  // a false from `take` stops the batch (stopped_). None but Transmit
  // takes an instruction it cannot send its own way: it hands back 0.
  std::size_t Enable(std::size_t at, const ReplyTaker* take);
  std::size_t Loads(std::span<const Instruction> batch, std::size_t at, const ReplyTaker* take);
  std::size_t Reads(std::span<const Instruction> batch, std::size_t at, const ReplyTaker* take);
  std::size_t Transmit(const Instruction& instruction, std::size_t at, const ReplyTaker* take);
  void Run(std::span<const Instruction> batch, const ReplyTaker* take);
  bool Hand(std::size_t index, const Reply& reply, const ReplyTaker* take);

  // Points the firmware's address at `address` for the next block: false
  // where it cannot (an address above 64 KiB on firmware without long
  // addresses). `wvalue` is what the request then carries.
  bool Place(std::uint32_t address, std::uint16_t& wvalue);
  // The request's answer: the bytes it gave, or the failure kept.
  bool Request(UsbaspRequest request, std::uint16_t value, std::uint16_t index, std::span<std::uint8_t> in,
               std::size_t instructions);
  bool Write(std::uint16_t value, std::uint16_t index, std::span<const std::uint8_t> out);
  void Keep(Error error);
  void Garbage(const std::string& what);
  unsigned TimeoutMs(std::size_t instructions) const;

  std::unique_ptr<UsbaspDevice> device_;
  std::string name_;
  UsbaspFirmware firmware_;
  std::uint32_t sck_hz_;
  bool connected_ = false;
  // After SETLONGADDRESS, until the next connect, the firmware ignores
  // wValue and counts on from its own address: where that stands, nothing
  // where a request that failed left it unknown.
  bool long_mode_ = false;
  std::optional<std::uint32_t> firmware_address_;
  bool stopped_ = false;          // the batch ends here: `take` had enough
  bool failed_in_batch_ = false;  // the batch ends here: a request failed
  std::optional<Error> failure_;
};

// Blocks of at most `largest` that cut `count` into as few and as even
// pieces as can be: a 256-byte page in two of 128, not 255 and 1.
std::size_t EvenBlock(std::size_t count, std::size_t largest);
