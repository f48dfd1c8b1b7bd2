#pragma once

#include <string>
#include <utility>

// Something that failed outside the device layer: a file, the port, the
// state file, the trace, the command line. Sentence() is the one place
// that turns it into words for the user.
struct Error {
  enum class Kind {
    Cable,            // a cable, opened or in use: its own `lead` and `hint` say what and why
    CreateTrace,      // the trace file, when it is opened
    WriteTrace,       // the trace file, while it is written
    OutputIsInput,    // an output named after another file of the command, by whatever path
    ReadStateFile,    // the simulator's state file, when a command starts
    SaveStateFile,    // the simulator's state file, when a command ends
    CreateLockFile,   // the lock file beside the simulator's state file
    OpenUpgradeFile,  // the upgrade file, when it is opened
    ReadUpgradeFile,  // the upgrade file, while it is read
    ReadConfigurationFile,  // the configuration file, named or found
    WriteImage,       // the flash image that `info --image` and `read` write
    WriteReport,      // the report that --report appends a line to
    WriteOutput,      // standard output
    ChipInUse,        // a state file or port that another of our programs holds
    NoMemory,         // the flash and EEPROM images
    NoDisplay,        // the display the window program opens its windows on
    Usage,            // the command line
  };

  Kind kind;
  std::string object;    // the path, device node or register; empty when there is none
  int error_number = 0;  // errno; 0 when no system call failed
  std::string reason;    // why, when there is no errno: a clause without a full stop
  // Of Kind::Cable, in the cable's own words (cables/): what failed, with the
  // object ("Can't open the parallel port /dev/parport0", "The cable failed:
  // writing the port /dev/parport0"), and what to do.
  std::string lead = {};
  std::string hint = {};

  // A command line that makes no sense; `problem` says what is wrong with it.
  static Error Usage(std::string problem) { return {Kind::Usage, {}, 0, std::move(problem)}; }
};

// "Can't open the upgrade file fw.ufw (No such file or directory). Check the
// path and the file's name." The reason, then what to do about it.
std::string Sentence(const Error& error);
