#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cables/cable_options.h"
#include "device/link.h"
#include "device/port_backend.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/files_in_use.h"
#include "platform/opening.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// What a cable's options are added with: the command line, the options they
// fill, the cable they belong to and the help group they go in (empty where
// the system lacks the cable: hidden; its chooser is refused when given).
struct CableSetup {
  CLI::App& app;
  CableOptions& options;
  const CableEntry& entry;
  std::string group;
  // Checks that need the whole command line, run once the cable is chosen.
  std::vector<std::function<void()>>& checks;
};

// What an opened cable leaves for the Cable to hold for as long as it lives.
struct OpenedCable {
  std::unique_ptr<PortBackend> port;    // the port the adapter drives
  // A cable that sends whole instructions; nullptr: the port link on `port`.
  std::unique_ptr<Link> link;
  FileDescriptor lock;                  // held against our other programs
  // The cable's last step once the commands are done, which Cable::Finish()
  // runs (the simulator keeps its chip in its state file); empty: none.
  std::function<std::optional<Error>()> finish;
};

// Where `kavro-cli cables` looks for device nodes.
struct CableLookout {
  std::string device_folder = "/dev";
  std::string sysfs_folder = "/sys";  // where Linux says which USB device a node is
};

// One cable: a row of the cable table (cable_table.h). Adding a cable is an
// entry in a folder of its own and a row in the table. Rows name each field
// (`.has_clock = false`), so that a reader sees what each value means.
struct CableEntry {
  // As a sentence names it ("parallel ports through the kernel's driver",
  // "GPIO chips"); the listing heads it with a capital.
  const char* name;
  const char* chooser;  // the option that chooses it ("--port"); nullptr: chosen only as the default
  bool offered;         // this system has it
  const char* as_default;  // how the help names it when it is the system's default; nullptr: never

  // Adds its options, the chooser first; gives back the chooser (nullptr
  // where it has none). The help and the bash completion show them; one
  // whose value names a file is marked NamesAFile, a device node
  // NamesADevice (command_line/completion_words.h).
  CLI::Option* (*add_options)(const CableSetup& setup);
  // Opens it, locked; an Error in its own words (Kind::Cable) when it
  // cannot be.
  Opening<OpenedCable> (*open)(const CableOptions& options);
  // "the parallel port /dev/parport0 through the kernel's driver", for -v.
  std::string (*describe)(const CableOptions& options);
  // Gives a failure of Kind::Cable from its opening its lead and hint;
  // Explained() calls it only for one that does not come worded already.
  void (*explain)(Error& error);
  // Writes what it finds on this machine, a line each, indented.
  void (*list)(const CableLookout& lookout, std::ostream& out);
  // The files it reads, writes and holds besides the trace; nullptr: none.
  void (*add_files)(const CableOptions& options, std::vector<FileInUse>& files);
  // SCK from a clock of its own, which --sck-hz sets; false where the
  // program's port accesses make it one by one, and --sck-hz is refused.
  bool has_clock = true;
  // "simulated chip chip.bin", "FTDI FT232R A50285BI": the cable in a few
  // words, for a window's caption; nullptr: `describe`'s words.
  std::string (*caption)(const CableOptions& options) = nullptr;
};

// A failure of Kind::Cable as the entry words it; one with a lead came
// worded where it failed and stays as it is.
inline Error Explained(const CableEntry& entry, Error error) {
  if (error.kind == Error::Kind::Cable && error.lead.empty()) {
    entry.explain(error);
  }
  return error;
}

// A cable that is its port alone, or the port's failure as the entry words
// it.
inline Opening<OpenedCable> PortCable(const CableEntry& entry, Opening<PortBackend> port) {
  if (port.error) {
    return {nullptr, Explained(entry, std::move(*port.error))};
  }
  auto opened = std::make_unique<OpenedCable>();
  opened->port = std::move(port.opened);
  return {std::move(opened), std::nullopt};
}
