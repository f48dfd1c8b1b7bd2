#include "app/exception_report.h"

#include <QString>

#include "app/message_boxes.h"

void ShowException(const Exception& error) {
  ShowErrorBox(QString::fromStdString(error.Message()) + QLatin1Char('.'));
}
