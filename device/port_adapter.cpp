#include "device/port_adapter.h"

#include "device/line_bytes.h"
#include "device/link.h"
#include "device/waits.h"

void PortOut(std::uint16_t port, std::uint8_t value) { InstalledPortBackend().Write(port, value); }

std::uint8_t PortIn(std::uint16_t port) { return InstalledPortBackend().Read(port); }

void DelayMs(std::uint32_t ms) {
  Clock& clock = InstalledClock();
  const std::uint32_t start = clock.Milliseconds();
  for (;;) {
    const std::uint32_t difference = clock.Milliseconds() - start;
    // The absolute value of the difference taken as signed 32-bit: a wrap
    // changes nothing, a clock stepping back counts as time passed.
    const std::uint32_t elapsed = (difference & 0x80000000U) != 0 ? 0U - difference : difference;
    if (elapsed > ms) {
      return;
    }
    // Sleep until the count reaches `ms` (again after a signal cut the sleep
    // short: the chip is busy for the whole wait, whatever the user asked),
    // and spin only through the last millisecond, which a sleep could
    // overshoot.
    if (const std::uint32_t left = ms - elapsed; left >= 1) {
      clock.Sleep(left);
    }
  }
}

void EnterProgramming() {
  Link& link = InstalledLink();
  link.SetLines(LineState::kAllLow);
  DelayMs(kAllLowMs);
  link.SetLines(LineState::kHeld);
  DelayMs(kHeldBeforeEnableMs);
}

std::uint8_t SpiTransfer(std::uint8_t out) {
  std::uint8_t received = 0;
  for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
    const std::uint8_t lines = (out & mask) != 0 ? kHeldMosiOne : kHeldBase;
    PortOut(kDataRegister, lines);
    if ((PortIn(kStatusRegister) & kMisoBit) != 0) {
      received |= mask;
    }
    PortOut(kDataRegister, lines | kClockLine);
    PortOut(kDataRegister, lines);
  }
  return received;
}

void ReleaseTarget() { InstalledLink().SetLines(LineState::kReleased); }
