#include <optional>
#include <string>

#include "commands/command_guard.h"
#include "commands/upgrade_file_load.h"
#include "device/upgrade_file_reader.h"
#include "window_model/window_model.h"

namespace {

// Reads the file into the cleared FlashImage. A file that cannot be opened
// leaves the image as it was: the earlier load stays usable. Until the read
// reaches the file's end the image counts as incomplete: a bad record's
// exception, on its way to the report, leaves it so.
bool ReadIntoClearedFlashImage(const std::string& path, LoadedImage& loaded) {
  const LoadedImage loaded_before = loaded;
  // Field by field: a whole LoadedImage made only to be assigned is a
  // temporary whose strings GCC, with Debian's flags, takes for
  // uninitialised.
  loaded.complete = false;
  loaded.notes = ReadNotes();
  loaded.path = path;
  ReadNotes notes;
  if (!ReadIntoFlashImage(loaded.path, notes, OnOpenFailure::RollBack)) {
    loaded.complete = true;
    loaded.notes = notes;
    return true;
  }
  loaded = loaded_before;
  return false;
}

}  // namespace

void WindowModel::Load() {
  CommandGuard guard;
  if (!guard.Entered()) {
    return;
  }
  view_.SetGaugeMaxValue(100);
  SetFileLoadLamp(Panel::Lamp::Busy);
  const std::optional<std::string> chosen = view_.ChooseUpgradeFile();
  if (chosen && ReadIntoClearedFlashImage(*chosen, loaded_image_)) {
    view_.SetGaugeProgress(100);
    if (loaded_image_.notes.checksum_faults > 0) {
      view_.ShowBox(BoxKind::Message,
                    loaded_image_.ChecksumFaultLine() +
                        ". The file was loaded as it stands: check it before programming.");
    }
  } else {
    view_.SetGaugeProgress(0);
    view_.ShowBox(BoxKind::Message, "Can't open file!");
  }
  SetFileLoadLamp(Panel::Lamp::Idle);
}
