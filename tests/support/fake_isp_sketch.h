#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/port_backend.h"
#include "platform/virtual_clock.h"

// An Arduino board running the ISP sketch, of our own, for tests and
// benchmarks: bytes from the host arrive at the baud rate; after a reset
// (the port's opening) the boot loader drops what comes for `boot_ms`;
// then the sketch answers STK500 version 1 as the stock sketch does,
// driving `target` (the simulated chip, on its port lines) bit by bit at
// its SPI clock on the virtual clock. It commits a page with Write Program
// Memory Page and a fixed 30 ms delay before its reply; without Set Device
// it commits every word. Replies reach the host at the baud rate.
//
// Time moves only through the clock: RunUntil carries out each command
// whose bytes have all arrived by then, advancing the clock to it and
// through the sketch's work.
class FakeIspSketch {
 public:
  struct Faults {
    std::string sign_on = "AVR ISP";
    bool silent = false;  // answers nothing
    // From this command on (counted from 1 after the reset), every reply
    // byte is 'x'; 0: never.
    int garble_from_command = 0;
    // The boot loader speaks STK500 at the same rate (an Uno's at 115200):
    // it answers every command in sync with nothing in it, and stays until
    // a second has passed without one.
    bool boot_loader_answers = false;
    // Another sketch that prints all the time: an 'x' after another at the
    // baud rate, whatever comes.
    bool chatters = false;
  };

  FakeIspSketch(VirtualClock& clock, PortBackend& target, std::uint32_t baud, std::uint32_t boot_ms = 1500);

  // The board resets (its port was opened): programming mode ends, the
  // target runs, the boot loader starts.
  void Reset();
  // Bytes the host sent at `at_us`, after what it sent before.
  void Hear(std::span<const std::uint8_t> bytes, std::uint64_t at_us);
  // The moment the next command will have all its bytes; none while one is
  // incomplete.
  std::optional<std::uint64_t> NextCommandAt() const;
  // Carries out every command complete by `until_us`, in order.
  void RunUntil(std::uint64_t until_us);
  // The reply bytes that have reached the host by `now_us`.
  std::vector<std::uint8_t> TakeArrived(std::uint64_t now_us);

  Faults faults;
  // How many commands the sketch has carried out since the reset, and how
  // many instructions it clocked.
  int commands = 0;
  std::uint64_t instructions = 0;
  std::uint64_t bytes_heard = 0;   // all, the boot loader's among them
  std::uint64_t bytes_taken = 0;   // by the sketch
  std::uint64_t bytes_sent = 0;
  std::uint64_t delay_us = 0;      // the sketch's own delays, the commits' among them
  int commits = 0;
  bool programming = false;

  // The sketch's SPI clock on a 16 MHz board.
  static constexpr std::uint32_t kSpiHz = 125'000;

 private:
  struct Arrival {
    std::uint8_t byte;
    std::uint64_t at_us;
  };

  std::uint64_t ByteMicroseconds() const;
  // How many bytes the command at the front takes, once enough has arrived
  // to know; nothing before.
  std::optional<std::size_t> CommandLength() const;
  void Execute(const std::vector<std::uint8_t>& command);
  void Reply(std::initializer_list<std::uint8_t> bytes);
  void Reply(const std::vector<std::uint8_t>& bytes);
  std::uint8_t Spi(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
  std::uint8_t Clock8(std::uint8_t out);
  void Lines(std::uint8_t lines);
  void Delay(std::uint64_t microseconds);
  void Commit(std::uint16_t page);
  std::uint16_t PageOf(std::uint16_t word) const;

  VirtualClock& clock_;
  PortBackend& target_;
  std::uint32_t baud_;
  std::uint32_t boot_ms_;
  std::uint64_t boot_until_us_ = 0;
  std::uint64_t last_arrival_us_ = 0;
  std::deque<Arrival> heard_;
  std::deque<Arrival> replies_;
  std::uint64_t last_reply_us_ = 0;
  std::uint64_t chattered_until_us_ = 0;
  bool reset_held_ = false;
  std::uint16_t here_ = 0;
  std::uint16_t page_size_ = 0;
};
