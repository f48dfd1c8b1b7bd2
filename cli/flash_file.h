#pragma once

#include <optional>
#include <string>

#include "platform/error.h"

// Writes FlashImage to `path` through a temporary file and a rename: as
// Intel HEX text when the name ends in .ufw or .hex (in any case), as the
// raw bytes otherwise.
std::optional<Error> WriteFlashFile(const std::string& path);

// "Intel HEX" or "raw bytes": what WriteFlashFile makes of `path`.
const char* FlashFileFormat(const std::string& path);
