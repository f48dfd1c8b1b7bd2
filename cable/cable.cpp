#include "cable/cable.h"

#include "cable/simulator_faults.h"
#include "device/io/file_identity.h"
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

// A simulated chip's two locks: the lock file, which every link to the
// state file shares, and the state file itself, which its hard links share.
// Where the lock file cannot be made (a read-only folder), a command that
// only reads runs with the second alone.
struct StateLocks {
  FileDescriptor beside;
  FileDescriptor itself;
};

std::optional<Error> LockState(const CableOptions& options, StateLocks& locks) {
  const std::string& path = options.state_path;
  Opening<FileDescriptor> beside = LockBeside(path, options.wait_for_cable);
  if (beside.error && (options.writes_chip || beside.error->kind == Error::Kind::ChipInUse)) {
    return beside.error;
  }
  Opening<FileDescriptor> itself = LockItself(path, options.wait_for_cable, "the simulated chip " + path);
  if (itself.error && itself.error->kind == Error::Kind::ChipInUse) {
    return itself.error;
  }
  if (itself.error && beside.error) {
    return beside.error;
  }
  // Without the file's own lock, there is no file yet, or one that the load
  // will refuse with the reason: the lock file is enough.
  if (beside.opened) {
    locks.beside = std::move(*beside.opened);
  }
  if (itself.opened) {
    locks.itself = std::move(*itself.opened);
  }
  return std::nullopt;
}

}  // namespace

std::vector<FileInUse> CableFiles(const CableOptions& options) {
  std::vector<FileInUse> files;
  const std::string& trace = options.trace_path;
  if (!trace.empty()) {
    files.push_back({FileInUse::Use::Written, trace, "the trace " + trace, "the trace to " + trace,
                     Error::Kind::CreateTrace});
  }
  const std::string& state = options.state_path;
  if (options.kind == CableOptions::Kind::Simulated && !state.empty()) {
    const bool saved = options.writes_chip || !PathExists(state);
    files.push_back({saved ? FileInUse::Use::Replaced : FileInUse::Use::Kept, state,
                     "the simulator state file " + state, "the simulator state to " + state,
                     saved ? Error::Kind::SaveStateFile : Error::Kind::ReadStateFile});
    const std::string lock = LockPathBeside(state);
    files.push_back({FileInUse::Use::Held, lock, "the lock file " + lock, {},
                     Error::Kind::CreateLockFile});
  }
  return files;
}

Opening<Cable> Cable::Open(const CableOptions& options) {
  if (std::optional<Error> error = RefuseOutputs(CableFiles(options))) {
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
        StateLocks locks;
        if (std::optional<Error> error = LockState(options, locks)) {
          return {nullptr, std::move(error)};
        }
        cable->lock_ = std::move(locks.beside);
        cable->state_lock_ = std::move(locks.itself);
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
  state_lock_.Close();
  return simulator_->SaveStateFile(state_path_);
}

std::optional<Error> Cable::CloseTrace() {
  return trace_ != nullptr ? trace_->Close() : std::nullopt;
}

std::optional<Error> Cable::TakePortFailure() {
  return port_ != nullptr ? port_->TakeFailure() : std::nullopt;
}
