#pragma once

#include <optional>
#include <string>

#include "platform/error.h"

// Whether anything is at `path` (a link is followed).
bool PathExists(const std::string& path);

// Whether two paths name the same file through any link: the same file when
// both exist, the same place when neither does yet.
bool SameFile(const std::string& first, const std::string& second);

// The path that `path` leads to once the symbolic links in its last part are
// followed, also where the last link leads to nothing yet: where a file
// that is saved through a link really is. A path that is no link is given
// back as it is.
std::string RealPath(const std::string& path);

// Why this system can keep no file under the name `path`, as an Error of
// `kind`: on Windows, a device's name (CON, NUL, AUX, PRN, COM1 to COM9, LPT1
// to LPT9, with any extension, in any case) or a name that ends in a dot or
// a space, which Windows would quietly drop. Nothing on Linux.
std::optional<Error> UnusableName(const std::string& path, Error::Kind kind);
