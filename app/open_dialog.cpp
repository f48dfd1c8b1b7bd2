#include "app/open_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>
#include <utility>

namespace {

OpenDialog::Chooser& InstalledChooser() {
  static OpenDialog::Chooser chooser;
  return chooser;
}

}  // namespace

OpenDialog::OpenDialog(QWidget* parent) : QObject(parent), parent_(parent) {}

bool OpenDialog::Execute() {
  const OpenDialog::Chooser& chooser = InstalledChooser();
  const std::optional<QString> chosen = chooser ? chooser(filter_) : AskUser();
  if (!chosen) {
    return false;
  }
  file_name_ = QFileInfo(*chosen).absoluteFilePath();
  return true;
}

std::optional<QString> OpenDialog::AskUser() const {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Any name may be typed, as the Load command reports a file it cannot
  // open; the platform's own dialog would insist on an existing one.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(filter_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

OpenDialog::Chooser OpenDialog::ReplaceChooser(Chooser chooser) {
  return std::exchange(InstalledChooser(), std::move(chooser));
}
