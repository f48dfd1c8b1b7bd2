#include "cable/cable.h"

#include "device/io/direct_io_backend.h"
#include "device/io/paced_backend.h"
#include "device/io/ppdev_backend.h"
#include "device/io/trace_backend.h"
#include "device/io/virtual_clock.h"
#include "device/port_adapter.h"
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

std::unique_ptr<Cable> Cable::Open(const CableOptions& options) {
  std::unique_ptr<Cable> cable(new Cable());
  Clock& clock = InstalledClock();
  PortBackend* outermost = nullptr;

  switch (options.kind) {
    case CableOptions::Kind::Simulated: {
      cable->simulator_ = MakeSimulator(clock);
      cable->state_path_ = options.state_path;
      std::string error;
      if (!options.state_path.empty() && !cable->simulator_->LoadStateFile(options.state_path, error)) {
        cable->Fail(error);
        return cable;
      }
      outermost = cable->simulator_.get();
      break;
    }
    case CableOptions::Kind::DirectIo:
    case CableOptions::Kind::Ppdev: {
      PortOpening opening = options.kind == CableOptions::Kind::DirectIo
                                ? OpenDirectIoPort()
                                : OpenPpdevPort(options.port_path);
      if (opening.backend == nullptr) {
        cable->Fail(opening.error);
        return cable;
      }
      cable->port_ = std::move(opening.backend);
      outermost = cable->port_.get();
      break;
    }
  }

  if (options.pace_microseconds > 0) {
    cable->paced_ = std::make_unique<PacedBackend>(*outermost, clock, options.pace_microseconds);
    outermost = cable->paced_.get();
  }
  if (!options.trace_path.empty()) {
    PortOpening trace = OpenTrace(options.trace_path, *outermost, clock);
    if (trace.backend == nullptr) {
      cable->Fail(trace.error);
      return cable;
    }
    cable->trace_ = std::move(trace.backend);
    outermost = cable->trace_.get();
  }
  InstallPortBackend(outermost);
  return cable;
}

Cable::~Cable() {
  if (Usable()) {
    InstallPortBackend(nullptr);
  }
}

void Cable::Fail(std::string error) {
  error_ = std::move(error);
  trace_.reset();
  paced_.reset();
  port_.reset();
  simulator_.reset();
}

std::string Cable::SaveState() {
  std::string error;
  if (simulator_ != nullptr && !state_path_.empty() && !simulator_->SaveStateFile(state_path_, error)) {
    return error;
  }
  return {};
}
