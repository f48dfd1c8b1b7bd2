#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

// Reads a whole input and hands it to `sink` block by block: a regular file,
// or a pipe that has a writer (`<(cat fw.ufw)`), whose blocks are waited
// for. A folder, a device, a pipe that nobody writes to, or an input of
// more than `limit` bytes is refused at once, so reading never blocks on
// them and never holds more than one block. Errors are of the upgrade
// file's kinds; an exception from `sink` passes through.
std::optional<Error> ReadInput(const std::string& path, std::size_t limit,
                               const std::function<void(std::string_view block)>& sink);
