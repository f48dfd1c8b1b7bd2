#pragma once

#include "device/io/clock.h"
#include "device/io/port_backend.h"
#include "device/port_adapter.h"

// Installs a backend and a clock for one test and puts the defaults back.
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
