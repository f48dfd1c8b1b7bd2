#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cable/cable_options.h"
#include "device/io/error.h"
#include "device/io/file_descriptor.h"
#include "device/io/files_in_use.h"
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
// other programs; a simulated chip through a lock file beside the file its
// state really is (STATE.lock, symbolic links followed) and through the
// state file itself, which its hard links share; both for as long as the
// object lives.
class Cable {
 public:
  // The cable's own files (CableFiles) are checked by RefuseOutputs
  // before anything is opened; a command with files of its own checks them
  // together with these first.
  static Opening<Cable> Open(const CableOptions& options);

  Cable(const Cable&) = delete;
  Cable& operator=(const Cable&) = delete;
  ~Cable();

  // Keeps the simulated chip's memories in its state file: a new file, or
  // one whose chip has changed. A chip that was only read leaves its file
  // as it was.
  // The state file's own lock is given up first: the save puts a new file
  // in the name's place, and Windows replaces no file that is held open.
  std::optional<Error> SaveState();
  // Writes the rest of the trace and closes it: what failed, if anything.
  std::optional<Error> CloseTrace();
  // The first access that the port itself failed since the last call (a
  // device node gone, a write the driver refused), or nothing. The
  // simulated chip, the trace and the pacing fail no access.
  std::optional<Error> TakePortFailure();

  // The simulated target, or nullptr on a real port.
  SimulatedTarget* Simulator() { return simulator_.get(); }

 private:
  Cable() = default;

  bool installed_ = false;
  std::string state_path_;
  bool state_file_existed_ = false;
  FileDescriptor lock_;
  FileDescriptor state_lock_;
  std::unique_ptr<SimulatedTarget> simulator_;
  std::unique_ptr<PortBackend> port_;
  std::unique_ptr<PortBackend> paced_;
  std::unique_ptr<TraceBackend> trace_;
};

// The files that a cable of these options reads, writes and holds: the
// trace, the simulator's state file (written when the command writes the
// chip or the file is not there yet) and its lock file.
std::vector<FileInUse> CableFiles(const CableOptions& options);
