#pragma once

#include <optional>
#include <string>

#include "platform/error.h"

// Appends `line` to the file at `path`, made when it is not there, in one
// write under an advisory lock on the file itself, then flushes it to the
// disk: programs that share the file never tear or interleave each other's
// lines, and what was appended is there once this returns. A failure is an
// Error of `kind` with the system's errno.
std::optional<Error> AppendWholeLine(const std::string& path, const std::string& line,
                                     Error::Kind kind);
