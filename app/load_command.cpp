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
// opened leaves the image as it was: the earlier load stays usable.
bool ReadIntoClearedFlashImage(const QString& file_name, ReadNotes& notes) {
  const std::vector<std::uint8_t> before(FlashImage, FlashImage + FlashSize);
  ClearFlashImage();
  if (ReadUpgradeFile(QFile::encodeName(file_name).toStdString(), notes)) {
    return true;
  }
  std::copy(before.begin(), before.end(), FlashImage);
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
  ReadNotes notes;
  if (OpenDialog1->Execute() && ReadIntoClearedFlashImage(OpenDialog1->FileName(), notes)) {
    CGauge1->SetProgress(100);
    if (notes.checksum_faults > 0) {
      ShowMessage(QString::fromStdString(
          "Line " + std::to_string(notes.first_fault_line) + " of the upgrade file: " +
          notes.Describe() + ". The file was loaded as it stands: check it before programming."));
    }
  } else {
    CGauge1->SetProgress(0);
    ShowMessage(QStringLiteral("Can't open file!"));
  }
  SetFileLoadLamp(Panel::Lamp::Idle);
}
