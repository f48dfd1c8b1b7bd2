#include "app/exception_report.h"

#include <QString>

#include "app/message_boxes.h"

// The conversion error keeps the system's own text; the reader's other
// errors say which line of the file they arose in.
void ShowException(const Exception& error) {
  QString text = QString::fromStdString(error.Message()) + QLatin1Char('.');
  if (error.Line() != 0 && dynamic_cast<const EConvertError*>(&error) == nullptr) {
    text.prepend(QStringLiteral("Line %1: ").arg(error.Line()));
  }
  ShowErrorBox(text);
}
