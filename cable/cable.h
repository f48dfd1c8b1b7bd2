#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cable/cable_options.h"
#include "device/io/error.h"
#include "device/io/file_descriptor.h"
#include "device/io/opening.h"
#include "device/io/port_backend.h"

class SimulatedTarget;
class TraceBackend;

// The port the programs drive, opened from their options once, before any
// command, and installed as the adapter's backend for as long as the
// object lives. A cable that cannot be opened is an Error and installs
// nothing: the adapter stays on a port with nothing on it.
//
// The cable is one program's at a time: a real port is locked against our
// other programs, a simulated chip through a lock file beside its state
// file (STATE.lock), both for as long as the object lives.
class Cable {
 public:
  // `inputs` are the files the command reads (the upgrade file): the trace
  // may not be one of them, nor the state file, by whatever path.
  static Opening<Cable> Open(const CableOptions& options,
                             const std::vector<std::string>& inputs = {});

  Cable(const Cable&) = delete;
  Cable& operator=(const Cable&) = delete;
  ~Cable();

  // Keeps the simulated chip's memories in its state file: a new file, or
  // one whose chip has changed. A chip that was only read leaves its file
  // as it was.
  std::optional<Error> SaveState();
  // Writes the rest of the trace and closes it: what failed, if anything.
  std::optional<Error> CloseTrace();

  // The simulated target, or nullptr on a real port.
  SimulatedTarget* Simulator() { return simulator_.get(); }

 private:
  Cable() = default;

  bool installed_ = false;
  std::string state_path_;
  bool state_file_existed_ = false;
  FileDescriptor lock_;
  std::unique_ptr<SimulatedTarget> simulator_;
  std::unique_ptr<PortBackend> port_;
  std::unique_ptr<PortBackend> paced_;
  std::unique_ptr<TraceBackend> trace_;
};
