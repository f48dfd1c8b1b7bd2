#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "device/io/error.h"

// Writes `size` bytes to a temporary file of a fresh name beside `path`,
// flushes it to the disk and renames it over `path`: readers see the old
// file or the new one, never a part. On Linux the file keeps its mode, and
// a new one gets the usual mode the umask leaves; Windows files have none.
// Anything at `path` but a regular file (a folder, a device, a pipe) is
// refused. A failure leaves `path` as it was and is returned as an Error of
// `kind`.
std::optional<Error> WriteReplacingFile(const std::string& path, const std::uint8_t* data,
                                        std::size_t size, Error::Kind kind);
