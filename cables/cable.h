#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cables/cable_entry.h"
#include "cables/cable_options.h"
#include "device/port_backend.h"
#include "platform/error.h"
#include "platform/files_in_use.h"
#include "platform/opening.h"

class TraceBackend;
class TraceLink;

// The port the programs drive, opened from their options once, before any
// command, by the chosen row of the cable table, and installed as the
// adapter's backend (a cable that sends whole instructions: its link, traced
// when asked) for as long as the object lives. A cable that cannot be
// opened is an Error and installs nothing: the adapter stays on a port with
// nothing on it. The waits for the board's supply are the device's
// (InstalledSupply), not the cable's.
//
// The cable is one program's at a time, locked against our other programs
// for as long as the object lives: the parallel-port driver's through its
// device node, direct I/O's and InpOut's through a lock file named for the
// port address in the system's lock folder, GPIO lines through the kernel's
// exclusive request of each line, the SPI bus through that of its reset
// line, a simulated chip through a lock file beside its state file and the
// state file itself.
class Cable {
 public:
  // The cable's own files (CableFiles) are checked by RefuseOutputs
  // before anything is opened; a command with files of its own checks them
  // together with these first.
  static Opening<Cable> Open(const CableOptions& options);

  Cable(const Cable&) = delete;
  Cable& operator=(const Cable&) = delete;
  ~Cable();

  // Once the commands are done: runs the cable's own last step, where its
  // opening gave one (the simulator keeps its chip in its state file), then
  // writes the rest of the trace and closes it; what failed, in that order.
  std::vector<Error> Finish();
  // The first access that the port itself failed since the last call (a
  // device node gone, a write the driver refused), or nothing. The
  // simulated chip, the trace and the pacing fail no access.
  std::optional<Error> TakePortFailure();

 private:
  explicit Cable(std::unique_ptr<OpenedCable> opened);
  std::optional<Error> CloseTrace();

  bool installed_ = false;
  std::unique_ptr<OpenedCable> opened_;
  std::unique_ptr<PortBackend> paced_;
  std::unique_ptr<TraceBackend> trace_;
  std::unique_ptr<TraceLink> trace_link_;  // a link cable's trace
};

// The files that a cable of these options reads, writes and holds: the
// trace, and the chosen cable's own (the simulator's state file and its
// lock file).
std::vector<FileInUse> CableFiles(const CableOptions& options);
