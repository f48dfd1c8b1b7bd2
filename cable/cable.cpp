#include "cable/cable.h"

#include "cable/simulator_faults.h"
#include "device/io/direct_io_backend.h"
#include "device/io/installation.h"
#include "device/io/paced_backend.h"
#include "device/io/ppdev_backend.h"
#include "device/io/trace_backend.h"
#include "device/io/virtual_clock.h"
#include "sim/simulated_target.h"

namespace {

std::unique_ptr<SimulatedTarget> MakeSimulator(Clock& clock) {
  // On a virtual clock every access costs simulated time, as on hardware.
  if (auto* virtual_clock = dynamic_cast<VirtualClock*>(&clock)) {
    return std::make_unique<SimulatedTarget>(*virtual_clock);
  }
  return std::make_unique<SimulatedTarget>(clock);
}

}  // namespace

Opening<Cable> Cable::Open(const CableOptions& options) {
  std::unique_ptr<Cable> cable(new Cable());
  Clock& clock = InstalledClock();
  PortBackend* outermost = nullptr;

  switch (options.kind) {
    case CableOptions::Kind::Simulated: {
      cable->simulator_ = MakeSimulator(clock);
      cable->state_path_ = options.state_path;
      if (!options.state_path.empty()) {
        if (std::optional<Error> error = cable->simulator_->LoadStateFile(options.state_path)) {
          return {nullptr, std::move(error)};
        }
      }
      ApplySimulatorFaults(options.faults, *cable->simulator_);
      outermost = cable->simulator_.get();
      break;
    }
    case CableOptions::Kind::DirectIo:
    case CableOptions::Kind::Ppdev: {
      Opening<PortBackend> port = options.kind == CableOptions::Kind::DirectIo
                                      ? OpenDirectIoPort()
                                      : OpenPpdevPort(options.port_path);
      if (port.error) {
        return {nullptr, std::move(port.error)};
      }
      cable->port_ = std::move(port.opened);
      outermost = cable->port_.get();
      break;
    }
  }

  if (options.pace_microseconds > 0) {
    cable->paced_ = std::make_unique<PacedBackend>(*outermost, clock, options.pace_microseconds);
    outermost = cable->paced_.get();
  }
  if (!options.trace_path.empty()) {
    Opening<PortBackend> trace = OpenTrace(options.trace_path, *outermost, clock);
    if (trace.error) {
      return {nullptr, std::move(trace.error)};
    }
    cable->trace_ = std::move(trace.opened);
    outermost = cable->trace_.get();
  }
  InstallPortBackend(outermost);
  return {std::move(cable), std::nullopt};
}

Cable::~Cable() { InstallPortBackend(nullptr); }

std::optional<Error> Cable::SaveState() {
  if (simulator_ == nullptr || state_path_.empty()) {
    return std::nullopt;
  }
  return simulator_->SaveStateFile(state_path_);
}
