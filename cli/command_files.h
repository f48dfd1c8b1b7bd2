#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cables/cable_options.h"
#include "platform/files_in_use.h"

// The FILE that names standard input (the upgrade file) or output (read's).
inline constexpr const char* kStandardStream = "-";

// The files of kavro-cli's commands besides the cable's, as RefuseOutputs
// takes them; standard input and output by the paths that name them, so
// that no other file of the command is either.
FileInUse UpgradeFileInUse(const std::string& path);
// read's FILE.
FileInUse FlashFileInUse(const std::string& path);
// info's --image.
FileInUse ImageInUse(const std::string& path);

// Adds the cable's files to `files`. A command that opens no cable (info)
// writes none of them, but its outputs may not take their names either.
void AddCableFiles(std::vector<FileInUse>& files, const CableOptions& cable, bool opens_cable);

// RefuseOutputs over the command's own `files`, then the cable's. A command
// that opens no cable (info) writes none of the cable's files, but its
// outputs may not take their names either.
std::optional<Error> RefuseCommandOutputs(std::vector<FileInUse> files, const CableOptions& cable,
                                          bool opens_cable);
