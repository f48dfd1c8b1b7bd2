#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/error.h"

// How `read` and `info --image` write the flash.
enum class FlashFormat { IntelHex, RawBytes };

// The format --format names: "ihex" or "bin".
std::optional<FlashFormat> FormatNamed(const std::string& word);

// The format a file's name says by its extension, in any case: .hex, .ihex
// and .ufw are Intel HEX, .bin raw bytes; any other says none.
std::optional<FlashFormat> FormatOfName(const std::string& path);

// Writes FlashImage to `path` in `format`, through a temporary file and a
// rename.
std::optional<Error> WriteFlashFile(const std::string& path, FlashFormat format);

// Writes FlashImage to a stream in `format`.
void WriteFlash(std::ostream& out, FlashFormat format);

// "Intel HEX" or "raw bytes".
const char* FlashFormatName(FlashFormat format);
