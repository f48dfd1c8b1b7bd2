#pragma once

#include <string>
#include <utility>

// Something that failed outside the device layer: a file, the port, the
// state file, the trace, the command line. Sentence() is the one place
// that turns it into words for the user.
struct Error {
  enum class Kind {
    OpenPort,         // the parallel port's device node
    DirectIo,         // the port registers reached with raw I/O
    DirectIoAsRoot,   // the same, refused although the user is root
    CreateTrace,      // the trace file
    ReadStateFile,    // the simulator's state file, when a command starts
    SaveStateFile,    // the simulator's state file, when a command ends
    OpenUpgradeFile,  // the upgrade file
    WriteImage,       // the flash image that `info --image` and `read` write
    NoMemory,         // the flash and EEPROM images
    Usage,            // the command line
  };

  Kind kind;
  std::string object;    // the path, device node or register; empty when there is none
  int error_number = 0;  // errno; 0 when no system call failed
  std::string reason;    // why, when there is no errno: a clause without a full stop

  // A command line that makes no sense; `problem` says what is wrong with it.
  static Error Usage(std::string problem) { return {Kind::Usage, {}, 0, std::move(problem)}; }
};

// "Can't open the upgrade file fw.ufw (No such file or directory). Check the
// path and the file's name." The reason, then what to do about it.
std::string Sentence(const Error& error);
