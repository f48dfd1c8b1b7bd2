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

// Whether two paths name the same file through any link: the same file when
// both exist, the same place when neither does yet.
bool SameFile(const std::string& first, const std::string& second);
