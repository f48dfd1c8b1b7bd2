#include "cli/command_files.h"

#include "cables/cable.h"
#include "platform/console.h"

FileInUse UpgradeFileInUse(const std::string& path) {
  if (path == kStandardStream) {
    return {FileInUse::Use::Input, StandardInputPath(), "standard input", {}, Error::Kind::OpenUpgradeFile};
  }
  return {FileInUse::Use::Input, path, "the upgrade file " + path, {}, Error::Kind::OpenUpgradeFile};
}

FileInUse FlashFileInUse(const std::string& path) {
  if (path == kStandardStream) {
    return {FileInUse::Use::Written, StandardOutputPath(), "standard output",
            "the flash to standard output", Error::Kind::WriteOutput};
  }
  return {FileInUse::Use::Replaced, path, "the flash file " + path, "the flash to " + path,
          Error::Kind::WriteImage};
}

FileInUse ImageInUse(const std::string& path) {
  return {FileInUse::Use::Replaced, path, "the image " + path, "the image to " + path,
          Error::Kind::WriteImage};
}

void AddCableFiles(std::vector<FileInUse>& files, const CableOptions& cable, bool opens_cable) {
  for (FileInUse& file : CableFiles(cable)) {
    if (!opens_cable) {
      file.use = FileInUse::Use::Held;
    }
    files.push_back(std::move(file));
  }
}

std::optional<Error> RefuseCommandOutputs(std::vector<FileInUse> files, const CableOptions& cable,
                                          bool opens_cable) {
  AddCableFiles(files, cable, opens_cable);
  return RefuseOutputs(files);
}
