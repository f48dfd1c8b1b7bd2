#include "app/exception_report.h"

#include <QString>

#include "app/message_boxes.h"
#include "window_model/exception_box_text.h"

void ShowException(const Exception& error) { ShowErrorBox(QString::fromStdString(ExceptionBoxText(error))); }
