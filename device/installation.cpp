#include "device/installation.h"

#include "platform/steady_clock.h"

namespace {

// What the adapter talks to when no cable has been installed: never a crash.
class UnconnectedPort final : public PortBackend {
 public:
  void Write(std::uint16_t, std::uint8_t) override {}
  std::uint8_t Read(std::uint16_t) override { return 0x00; }
};

UnconnectedPort unconnected_port;
PortBackend* installed_backend = &unconnected_port;
Clock* installed_clock = nullptr;

Clock& DefaultClock() {
  static SteadyClock steady_clock;
  return steady_clock;
}

}  // namespace

void InstallPortBackend(PortBackend* backend) {
  installed_backend = backend != nullptr ? backend : &unconnected_port;
}

PortBackend& InstalledPortBackend() { return *installed_backend; }

void InstallClock(Clock* clock) { installed_clock = clock; }

Clock& InstalledClock() { return installed_clock != nullptr ? *installed_clock : DefaultClock(); }
