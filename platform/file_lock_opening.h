#pragma once

#include <string>

#include "platform/error.h"
#include "platform/file_descriptor.h"

// What each system's file_lock file gives the locking that both share: the
// descriptors to lock, closed with errno set when they cannot be opened.

// The lock file at `path`, made when it is not there; never a link.
FileDescriptor OpenLockFile(const std::string& path);

// The file at `path` as it is, for reading, never waiting on a pipe.
FileDescriptor OpenFileToLock(const std::string& path);

// For each system's LockExclusively: the refusal of a lock that another of
// our programs holds, naming `what`.
Error HeldByAnother(const std::string& what);
