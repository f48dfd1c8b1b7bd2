#pragma once

#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/lock_wait.h"

// Appends `line` to the file at `path`, made when it is not there, in one
// write under an advisory lock on the file itself, then flushes it to the
// disk: programs that share the file never tear or interleave each other's
// lines, and what was appended is there once this returns. A file whose
// last line has no line end (a program that died while writing it) gets
// one first, so that the new line stands on its own. The lock that another
// program holds is waited for as `wait` says. A failure is an Error of
// `kind` with the system's errno; a wait that took no lock, EWOULDBLOCK
// past its bound or EINTR after a signal, with its reason.
std::optional<Error> AppendWholeLine(const std::string& path, const std::string& line,
                                     Error::Kind kind, const LockWait& wait);
