#include "window_model/loaded_image.h"

std::string LoadedImage::ChecksumFaultLine() const {
  return "Line " + std::to_string(notes.first_fault_line) + " of the upgrade file: " +
         notes.Describe();
}
