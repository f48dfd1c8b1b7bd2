#pragma once

#include "device/port_backend.h"
#include "platform/clock.h"

// The two seams: the port every access goes to and the clock every wait
// reads. Passing nullptr restores the default: a port with nothing on it
// (writes vanish, status reads 0x00) and the host's steady clock. The
// installed objects must outlive their installation.
void InstallPortBackend(PortBackend* backend);
PortBackend& InstalledPortBackend();

void InstallClock(Clock* clock);
Clock& InstalledClock();

// Installs a backend and a clock for as long as it lives, then puts the
// defaults back.
class InstalledPort {
 public:
  InstalledPort(PortBackend& backend, Clock& clock) {
    InstallPortBackend(&backend);
    InstallClock(&clock);
  }
  InstalledPort(const InstalledPort&) = delete;
  InstalledPort& operator=(const InstalledPort&) = delete;
  ~InstalledPort() {
    InstallPortBackend(nullptr);
    InstallClock(nullptr);
  }
};
