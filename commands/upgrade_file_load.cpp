#include "commands/upgrade_file_load.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "device/memory_images.h"

std::optional<Error> ReadIntoFlashImage(const std::string& path, ReadNotes& notes,
                                        OnOpenFailure on_open_failure) {
  std::vector<std::uint8_t> before;
  if (on_open_failure == OnOpenFailure::RollBack) {
    before.assign(FlashImage, FlashImage + FlashSize);
  }
  ClearFlashImage();
  std::optional<Error> error = ReadUpgradeFile(path, notes);
  if (error && on_open_failure == OnOpenFailure::RollBack) {
    std::copy(before.begin(), before.end(), FlashImage);
  }
  return error;
}
