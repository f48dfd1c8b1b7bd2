#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cables/cable.h"
#include "cables/cable_options.h"
#include "device/waits.h"
#include "platform/error.h"
#include "platform/files_in_use.h"
#include "platform/opening.h"
#include "window_model/window_model.h"

// The window program's cable and report from before its windows to its
// end, around the message loop:
//   RefuseOutputs, then (the windows need none of it) the session, which
//   opens the cable before the main window's creation releases the target
//   lines; Attach once the main window exists, ShowStartUpBox once it is
//   shown; End once the windows are gone.
class WindowSession {
 public:
  // No output may be another of the program's files: the report none of
  // the cable's (which the cable checks among themselves), and none of
  // them a file the program has read (`read`: its configuration file).
  static std::optional<Error> RefuseOutputs(const CableOptions& cable, const std::string& report,
                                            const std::vector<FileInUse>& read);

  WindowSession(const CableOptions& cable, std::string report);

  // The model's cable (or why there is none), the report, the caption.
  void Attach(WindowModel& model);
  // The last use of the cable, on every way out: its state saved and its
  // trace closed, each failure said on `err` after `program_name`, the
  // cable given back, then the death by the signal that stopped the run,
  // if one did.
  void End(const std::string& program_name, std::ostream& err);

 private:
  CableOptions options_;
  std::string report_;
  Opening<Cable> cable_;
  const InstalledSupply supply_;  // the board's, for the device beside the cable
};
