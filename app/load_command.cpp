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
bool ReadIntoClearedFlashImage(const QString& file_name) {
  const std::vector<std::uint8_t> before(FlashImage, FlashImage + FlashSize);
  ClearFlashImage();
  if (ReadUpgradeFile(QFile::encodeName(file_name).toStdString())) {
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
  if (OpenDialog1->Execute() && ReadIntoClearedFlashImage(OpenDialog1->FileName())) {
    CGauge1->SetProgress(100);
  } else {
    CGauge1->SetProgress(0);
    ShowMessage(QStringLiteral("Can't open file!"));
  }
  SetFileLoadLamp(Panel::Lamp::Idle);
}
