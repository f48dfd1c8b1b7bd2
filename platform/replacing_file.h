#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"

// Why a file we write may not take the place of what is at `path`, as an
// Error of `kind`: a folder, a device or a pipe (the rename would put a
// file in its place), a file or a folder the user may not write (root may,
// as with cp), or a name the system keeps no file under. A symbolic link
// is judged by what it leads to.
std::optional<Error> ReplacementRefused(const std::string& path, Error::Kind kind);

// Writes `size` bytes to a temporary file of a fresh name beside `path`,
// flushes it to the disk and renames it over `path`: readers see the old
// file or the new one, never a part. Where `path` is a symbolic link, the
// file it leads to is the one replaced, beside it, and the link stays. On
// Linux the file keeps its mode, and a new one gets the usual mode the
// umask leaves; Windows files have none. What ReplacementRefused refuses is
// left alone. A failure leaves `path` as it was and is returned as an Error
// of `kind`.
std::optional<Error> WriteReplacingFile(const std::string& path, const std::uint8_t* data,
                                        std::size_t size, Error::Kind kind);
