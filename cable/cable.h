#pragma once

#include <memory>
#include <optional>

#include "cable/cable_options.h"
#include "device/io/error.h"
#include "device/io/opening.h"
#include "device/io/port_backend.h"

class SimulatedTarget;

// The port the programs drive, opened from their options once, before any
// command, and installed as the adapter's backend for as long as the
// object lives. A cable that cannot be opened is an Error and installs
// nothing: the adapter stays on a port with nothing on it.
class Cable {
 public:
  static Opening<Cable> Open(const CableOptions& options);

  Cable(const Cable&) = delete;
  Cable& operator=(const Cable&) = delete;
  ~Cable();

  // Keeps the simulated chip's memories in its state file, if it has one.
  std::optional<Error> SaveState();

  // The simulated target, or nullptr on a real port.
  SimulatedTarget* Simulator() { return simulator_.get(); }

 private:
  Cable() = default;

  std::string state_path_;
  std::unique_ptr<SimulatedTarget> simulator_;
  std::unique_ptr<PortBackend> port_;
  std::unique_ptr<PortBackend> paced_;
  std::unique_ptr<PortBackend> trace_;
};
