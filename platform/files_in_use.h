#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

// A file that a command reads, writes or holds, and how its sentences name
// it.
struct FileInUse {
  enum class Use {
    Input,     // read only: the upgrade file
    Held,      // kept open, never written: a lock file, a file of a cable not opened
    Kept,      // the state file of a command that never rewrites it
    Written,   // created, emptied or appended to, and written in place: the trace, the report
    Replaced,  // written through a temporary file and a rename: the flash file, the image,
               // a state file that is saved
  };

  Use use;
  std::string path;
  std::string name;    // as another output's refusal names it: "the upgrade file fw.ufw"
  std::string output;  // as its own refusal names it, when it is written: "the trace to t.txt"
  Error::Kind kind;    // the kind of its own errors
};

// Decides, before anything is opened, whether every output of a command may
// be written where it is: no output may be another of the files, by
// whatever path (a hard link, a symbolic link, ./); a replaced one goes
// only where ReplacementRefused lets it, and a kept one only where a
// regular file is. The first refusal, in the order of `files`: an
// OutputIsInput Error naming both files, or the file's own.
std::optional<Error> RefuseOutputs(const std::vector<FileInUse>& files);
