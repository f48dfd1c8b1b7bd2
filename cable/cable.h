#pragma once

#include <memory>
#include <string>

#include "cable/cable_options.h"
#include "device/io/port_backend.h"

class SimulatedTarget;

// The port the programs drive, opened from their options and installed as
// the adapter's backend for as long as the object lives. A cable that could
// not be opened is still an object: it keeps the reason, and the adapter is
// left on a port with nothing on it.
class Cable {
 public:
  static std::unique_ptr<Cable> Open(const CableOptions& options);

  Cable(const Cable&) = delete;
  Cable& operator=(const Cable&) = delete;
  ~Cable();

  bool Usable() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Keeps the simulated chip's memories in its state file, if it has one.
  // Returns an error sentence, or nothing when all went well.
  std::string SaveState();

  // The simulated target, or nullptr on a real port.
  SimulatedTarget* Simulator() { return simulator_.get(); }

 private:
  Cable() = default;
  void Fail(std::string error);

  std::string state_path_;
  std::unique_ptr<SimulatedTarget> simulator_;
  std::unique_ptr<PortBackend> port_;
  std::unique_ptr<PortBackend> paced_;
  std::unique_ptr<PortBackend> trace_;
  std::string error_;
};
