#pragma once

#include <optional>
#include <string>

#include "device/io/error.h"
#include "device/io/file_descriptor.h"
#include "device/io/opening.h"

// An advisory lock that one of our programs holds on an open file for as
// long as it keeps the descriptor. With `wait` a second program waits for
// it; without, it is refused at once with ChipInUse naming `what`.
std::optional<Error> LockExclusively(const FileDescriptor& file, bool wait, const std::string& what);

// Opens (creating it if need be) the lock file beside a state file and
// locks it: the lock file is never replaced, unlike the state file.
Opening<FileDescriptor> LockBeside(const std::string& path, bool wait);

// Opens the file at `path` for reading (never waiting on a pipe) and locks
// it itself, for where no lock file can be made beside it. A file that
// cannot be opened is an Error of ReadStateFile; one that is held, ChipInUse.
Opening<FileDescriptor> LockItself(const std::string& path, bool wait, const std::string& what);

// Whether anything is at `path`.
bool PathExists(const std::string& path);

// Whether two paths name the same file through any link: the same file when
// both exist, the same place when neither does yet.
bool SameFile(const std::string& first, const std::string& second);
