#pragma once

#include <optional>
#include <string>

#include "device/upgrade_file_reader.h"
#include "platform/error.h"

// What a file that cannot be opened leaves in FlashImage: the command line
// stops there, the window keeps the image of its earlier Load usable.
enum class OnOpenFailure { LeaveCleared, RollBack };

// Clears FlashImage and reads the upgrade file at `path` into it: the
// Error of a file that cannot be opened, or nothing once it was read to its
// end, with what the read noticed without stopping in `notes`. A bad
// record throws the reader's Exception and leaves the records before it.
std::optional<Error> ReadIntoFlashImage(const std::string& path, ReadNotes& notes,
                                        OnOpenFailure on_open_failure);
