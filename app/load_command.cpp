#include <QFile>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/open_dialog.h"
#include "commands/command_guard.h"
#include "device/memory_images.h"
#include "device/upgrade_file_reader.h"

namespace {

// Clears FlashImage and reads the file into it. A file that cannot be
// opened leaves the image as it was: the earlier load stays usable. Until
// the read reaches the file's end the image counts as incomplete: a bad
// record's exception, on its way to the report, leaves it so.
bool ReadIntoClearedFlashImage(const QString& file_name, LoadedImage& loaded) {
  const std::vector<std::uint8_t> before(FlashImage, FlashImage + FlashSize);
  const LoadedImage loaded_before = loaded;
  ClearFlashImage();
  // Field by field: a whole LoadedImage made only to be assigned is a
  // temporary whose strings GCC, with Debian's flags, takes for
  // uninitialised.
  loaded.complete = false;
  loaded.notes = ReadNotes();
  loaded.path = QFile::encodeName(file_name).toStdString();
  ReadNotes notes;
  if (!ReadUpgradeFile(loaded.path, notes)) {
    loaded.complete = true;
    loaded.notes = notes;
    return true;
  }
  std::copy(before.begin(), before.end(), FlashImage);
  loaded = loaded_before;
  return false;
}

}  // namespace

void Tglavna::SpeedButton1Click() {
  CommandGuard guard;
  if (!guard.Entered()) {
    return;
  }
  CGauge1->SetMaxValue(100);
  SetFileLoadLamp(Panel::Lamp::Busy);
  if (OpenDialog1->Execute() && ReadIntoClearedFlashImage(OpenDialog1->FileName(), loaded_image_)) {
    CGauge1->SetProgress(100);
    if (loaded_image_.notes.checksum_faults > 0) {
      ShowMessage(QString::fromStdString(
          loaded_image_.ChecksumFaultLine() +
          ". The file was loaded as it stands: check it before programming."));
    }
  } else {
    CGauge1->SetProgress(0);
    ShowMessage(QStringLiteral("Can't open file!"));
  }
  SetFileLoadLamp(Panel::Lamp::Idle);
}
