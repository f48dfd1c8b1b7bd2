#include "cable/cable.h"

#include "cable/simulator_faults.h"
#include "device/io/file_lock.h"
#include "device/io/gpio_backend.h"
#include "device/io/hardware_port.h"
#include "device/io/installation.h"
#include "device/io/paced_backend.h"
#include "device/io/trace_backend.h"
#include "device/io/virtual_clock.h"
#include "sim/simulated_target.h"

namespace {

PortAccess AccessOf(CableOptions::Kind kind) {
  switch (kind) {
    case CableOptions::Kind::DirectIo:
      return PortAccess::DirectIo;
    case CableOptions::Kind::InpOut:
      return PortAccess::InpOut;
    default:
      return PortAccess::Ppdev;
  }
}

std::unique_ptr<SimulatedTarget> MakeSimulator(Clock& clock) {
  // On a virtual clock every access costs simulated time, as on hardware.
  if (auto* virtual_clock = dynamic_cast<VirtualClock*>(&clock)) {
    return std::make_unique<SimulatedTarget>(*virtual_clock);
  }
  return std::make_unique<SimulatedTarget>(clock);
}

// A real port: a parallel port the system's way, or GPIO lines.
Opening<PortBackend> OpenPort(const CableOptions& options) {
  if (options.kind == CableOptions::Kind::Gpio) {
    return OpenGpioPort(options.gpio);
  }
  return OpenHardwarePort(
      {AccessOf(options.kind), options.port_path, options.port_address, options.wait_for_cable});
}

// An output that would overwrite an input is refused before anything is
// opened for writing: opening it would already have emptied the input.
std::optional<Error> OutputOverInput(const CableOptions& options,
                                     const std::vector<std::string>& inputs) {
  if (options.trace_path.empty()) {
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> named = {};
  for (const std::string& input : inputs) {
    named.emplace_back(input, "the upgrade file " + input);
  }
  if (options.kind == CableOptions::Kind::Simulated && !options.state_path.empty()) {
    named.emplace_back(options.state_path, "the simulator state file " + options.state_path);
  }
  for (const auto& [path, name] : named) {
    if (SameFile(options.trace_path, path)) {
      return Error{Error::Kind::OutputIsInput, "the trace to " + options.trace_path, 0,
                   "it is " + name};
    }
  }
  return std::nullopt;
}

// The lock beside the state file; where it cannot be made (a read-only
// folder), a command that only reads locks the state file itself, which it
// never replaces.
Opening<FileDescriptor> LockState(const CableOptions& options) {
  Opening<FileDescriptor> lock = LockBeside(options.state_path, options.wait_for_cable);
  if (!lock.error || options.writes_chip || lock.error->kind == Error::Kind::ChipInUse) {
    return lock;
  }
  Opening<FileDescriptor> state =
      LockItself(options.state_path, options.wait_for_cable, "the simulated chip " + options.state_path);
  if (state.error && state.error->kind != Error::Kind::ChipInUse) {
    return lock;
  }
  return state;
}

}  // namespace

Opening<Cable> Cable::Open(const CableOptions& options, const std::vector<std::string>& inputs) {
  if (std::optional<Error> error = OutputOverInput(options, inputs)) {
    return {nullptr, std::move(error)};
  }
  std::unique_ptr<Cable> cable(new Cable());
  Clock& clock = InstalledClock();
  PortBackend* outermost = nullptr;

  switch (options.kind) {
    case CableOptions::Kind::Simulated: {
      cable->simulator_ = MakeSimulator(clock);
      cable->state_path_ = options.state_path;
      if (!options.state_path.empty()) {
        Opening<FileDescriptor> lock = LockState(options);
        if (lock.error) {
          return {nullptr, std::move(lock.error)};
        }
        cable->lock_ = std::move(*lock.opened);
        cable->state_file_existed_ = PathExists(options.state_path);
        if (std::optional<Error> error = cable->simulator_->LoadStateFile(options.state_path)) {
          return {nullptr, std::move(error)};
        }
      }
      ApplySimulatorFaults(options.faults, *cable->simulator_);
      outermost = cable->simulator_.get();
      break;
    }
    case CableOptions::Kind::Ppdev:
    case CableOptions::Kind::DirectIo:
    case CableOptions::Kind::InpOut:
    case CableOptions::Kind::Gpio: {
      Opening<PortBackend> port = OpenPort(options);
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
    Opening<TraceBackend> trace = OpenTrace(options.trace_path, *outermost, clock);
    if (trace.error) {
      return {nullptr, std::move(trace.error)};
    }
    cable->trace_ = std::move(trace.opened);
    outermost = cable->trace_.get();
  }
  InstallPortBackend(outermost);
  cable->installed_ = true;
  return {std::move(cable), std::nullopt};
}

// A cable that failed to open never installed itself, and must not take
// away the one that is installed.
Cable::~Cable() {
  if (installed_) {
    InstallPortBackend(nullptr);
  }
}

std::optional<Error> Cable::SaveState() {
  if (simulator_ == nullptr || state_path_.empty() ||
      (state_file_existed_ && !simulator_->Changed())) {
    return std::nullopt;
  }
  return simulator_->SaveStateFile(state_path_);
}

std::optional<Error> Cable::CloseTrace() {
  return trace_ != nullptr ? trace_->Close() : std::nullopt;
}
