#include "device/port_adapter.h"

#include "device/io/steady_clock.h"

namespace {

constexpr std::uint8_t kMisoMask = 0x40;
constexpr std::uint8_t kSckMask = 0x40;
constexpr std::uint8_t kAllLinesLow = 0x00;
constexpr std::uint8_t kHeldBitZero = 0x87;
constexpr std::uint8_t kHeldBitOne = 0xA7;
constexpr std::uint8_t kReleaseFirstStep = 0x8F;
constexpr std::uint8_t kReleased = 0x10;

// What the adapter talks to when no cable has been installed: never a crash.
class UnconnectedPort final : public PortBackend {
 public:
  void Write(std::uint16_t, std::uint8_t) override {}
  std::uint8_t Read(std::uint16_t) override { return 0x00; }
};

UnconnectedPort unconnected_port;
PortBackend* installed_backend = &unconnected_port;

Clock& DefaultClock() {
  static SteadyClock steady_clock;
  return steady_clock;
}

Clock* installed_clock = nullptr;

}  // namespace

void InstallPortBackend(PortBackend* backend) {
  installed_backend = backend != nullptr ? backend : &unconnected_port;
}

void InstallClock(Clock* clock) { installed_clock = clock; }

Clock& InstalledClock() { return installed_clock != nullptr ? *installed_clock : DefaultClock(); }

void PortOut(std::uint16_t port, std::uint8_t value) { installed_backend->Write(port, value); }

std::uint8_t PortIn(std::uint16_t port) { return installed_backend->Read(port); }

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
  }
}

void EnterProgramming() {
  PortOut(kDataRegister, kAllLinesLow);
  DelayMs(2);
  PortOut(kDataRegister, kHeldBitZero);
  DelayMs(30);
}

std::uint8_t SpiTransfer(std::uint8_t out) {
  std::uint8_t received = 0;
  for (std::uint8_t mask = 0x80; mask != 0; mask >>= 1) {
    const std::uint8_t lines = (out & mask) != 0 ? kHeldBitOne : kHeldBitZero;
    PortOut(kDataRegister, lines);
    if ((PortIn(kStatusRegister) & kMisoMask) != 0) {
      received |= mask;
    }
    PortOut(kDataRegister, lines | kSckMask);
    PortOut(kDataRegister, lines);
  }
  return received;
}

void ReleaseTarget() {
  PortOut(kDataRegister, kReleaseFirstStep);
  PortOut(kDataRegister, kReleased);
}
