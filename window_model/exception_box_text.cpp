#include "window_model/exception_box_text.h"

std::string ExceptionBoxText(const Exception& error) {
  std::string text = error.Message() + ".";
  if (error.Line() != 0 && dynamic_cast<const EConvertError*>(&error) == nullptr) {
    text = "Line " + std::to_string(error.Line()) + ": " + text;
  }
  return text;
}
