#pragma once

#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "platform/opening.h"

// An advisory lock that one of our programs holds on an open file for as
// long as it keeps the descriptor. With `wait` a second program waits for
// it; without, it is refused at once with ChipInUse naming `what`.
std::optional<Error> LockExclusively(const FileDescriptor& file, bool wait, const std::string& what);

// Opens (creating it if need be) the lock file at `lock_path` and locks it
// for as long as the descriptor is kept; the lock file is never replaced or
// removed. One that cannot be made or locked is an Error of CreateLockFile
// naming it; one that is held, ChipInUse naming `what`.
Opening<FileDescriptor> LockFile(const std::string& lock_path, bool wait, const std::string& what);

// The machine's folder for lock files that every user's programs share:
// /run/lock on Linux, the ProgramData folder on Windows.
std::string SystemLockFolder();

// The lock file of a state file: beside the file that the state really is
// (RealPath), so that every symbolic link to it shares one lock.
std::string LockPathBeside(const std::string& path);

// LockFile on the lock file of a state file, which is never replaced,
// unlike the state file; one that is held is ChipInUse naming the simulated
// chip.
Opening<FileDescriptor> LockBeside(const std::string& path, bool wait);

// Opens the file at `path` for reading (never waiting on a pipe) and locks
// the file itself, which every hard link to it shares. A file that cannot
// be opened is an Error of ReadStateFile (ENOENT when there is none); one
// that is held, ChipInUse.
Opening<FileDescriptor> LockItself(const std::string& path, bool wait, const std::string& what);
