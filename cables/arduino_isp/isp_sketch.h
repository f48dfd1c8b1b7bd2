#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "cables/arduino_isp/serial_port.h"
#include "platform/clock.h"
#include "platform/error.h"

// How long the board takes to come up after the reset that opening its
// port gives: its boot loader ignores what comes for 1 to 2 s, then the
// sketch starts in about half a second. Sync requests are retried that
// long, one at a time.
inline constexpr std::uint32_t kBoardStartMs = 4000;
inline constexpr std::uint32_t kSyncReplyMs = 200;
// A reply that has not come this long after its bytes could have: the
// board stopped answering.
inline constexpr std::uint32_t kReplySlackMs = 1000;

// The ISP sketch on an Arduino board at the far end of a serial port,
// spoken to in STK500 version 1 on the clock's time: a command goes, its
// reply is collected, one at a time. The first failure (the port hung up,
// the board fell silent or answered out of turn) breaks the session: it
// is kept, and nothing more is sent.
class IspSketch {
 public:
  IspSketch(std::unique_ptr<SerialPort> port, std::string name, std::uint32_t baud, Clock& clock);

  // Once the board has come up: synchronised, the sign-on checked, the
  // sketch's version read and the ATmega103's sizes set (page 256 bytes,
  // flash 128 KiB, EEPROM 4 KiB: without them the sketch commits every
  // word). An Error in the cable's words when no board or another program
  // answers.
  std::optional<Error> Start();

  // Sends `command` and its CRC_EOP; its reply comes with Collect.
  bool Post(std::span<const std::uint8_t> command);
  // The reply of the command posted: kInSync, `body.size()` bytes into
  // `body`, kOk.
  bool Collect(std::span<std::uint8_t> body);
  bool Command(std::span<const std::uint8_t> command, std::span<std::uint8_t> body = {}) {
    return Post(command) && Collect(body);
  }

  // The failure that broke the session, once: again after each command
  // tried since.
  std::optional<Error> TakeFailure();
  // "1.18", as the sketch gives it; empty before Start.
  const std::string& Version() const { return version_; }

 private:
  // Fills `destination` from the port, within `limit_ms`: 0, ETIMEDOUT, or
  // the port's errno.
  int Receive(std::span<std::uint8_t> destination, std::uint32_t limit_ms);
  void Drain();
  void WaitForQuiet(std::uint32_t quiet_ms);
  bool Synchronise();
  std::optional<Error> SignOn();
  // The time `bytes` take at the baud rate: rounded down, and up.
  std::uint32_t WireMs(std::size_t bytes) const;
  std::uint32_t TransferMs(std::size_t bytes) const;
  void Break(Error failure);

  std::unique_ptr<SerialPort> port_;
  std::string name_;
  std::uint32_t baud_;
  Clock& clock_;
  std::size_t posted_bytes_ = 0;
  std::string version_;
  std::optional<Error> broken_;
  bool told_ = false;
};
