#pragma once

#include <array>
#include <cstdint>

#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"

// Works the simulated chip's pins directly, one line byte at a time and only
// with the wired bits, so the simulator is checked on its own terms and not
// through the adapter it is meant to check.
class LineDriver {
 public:
  using Frame = std::array<std::uint8_t, 4>;

  static constexpr std::uint8_t kReset = 0x10;
  static constexpr std::uint8_t kMosi = 0x20;
  static constexpr std::uint8_t kSck = 0x40;
  static constexpr std::uint8_t kMiso = 0x40;

  LineDriver(SimulatedTarget& target, VirtualClock& clock) : target_(target), clock_(clock) {}

  void HoldReset() { Lines(0x00); }
  void ReleaseReset() { Lines(kReset); }
  void WaitMicroseconds(std::uint64_t microseconds) { clock_.Advance(microseconds); }
  void WaitMs(std::uint64_t milliseconds) { clock_.Advance(milliseconds * 1000); }

  // One SCK pulse with MOSI low, to put the chip one bit out of step.
  void ClockPulse();
  std::uint8_t Exchange(std::uint8_t out);
  // Returns the four bytes received while sending `frame`.
  Frame Send(const Frame& frame);

  // Holds /RES for 25 ms, then sends Programming Enable; true on the 0x53.
  bool EnterProgrammingMode();
  // The /RES pulse that Chip Erase asks for, ending held, ready to enable.
  void PulseReset();

  // Loads one word into the page buffer.
  void LoadWord(std::uint8_t index, std::uint8_t low, std::uint8_t high);
  // Loads all 128 words of `page` (256 bytes, low byte first) and writes
  // them to flash page `page_number`, then waits out the write.
  void ProgramPage(std::uint16_t page_number, const std::uint8_t* page);
  std::uint8_t ReadFlash(std::uint16_t word, bool high);
  std::uint8_t ReadEeprom(std::uint16_t address);

 private:
  void Lines(std::uint8_t lines) { target_.Write(kDataRegister, lines); }

  SimulatedTarget& target_;
  VirtualClock& clock_;
};

// Time enough for any of the chip's default busy times.
inline constexpr std::uint64_t kLongWaitMs = 20;

// A chip on a virtual clock with the driver wired to it.
struct SimRig {
  VirtualClock clock;
  SimulatedTarget target{clock};
  LineDriver line{target, clock};
};
