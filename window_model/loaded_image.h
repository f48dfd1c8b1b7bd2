#pragma once

#include <string>

#include "device/upgrade_file_reader.h"

// What the last Load that began reading a file left in FlashImage. A read
// that stopped part-way leaves only the records before the failure, which
// is not the file and must not be programmed; a file with checksum faults
// is programmed only once the user has agreed. The image as start-up
// clears it is complete: blank, and nothing to ask about.
struct LoadedImage {
  bool complete = true;
  ReadNotes notes;
  std::string path = {};  // the file it was read from; empty before any Load

  // "Line 2 of the upgrade file: wrong checksum (...)", for an image whose
  // file has a checksum fault.
  std::string ChecksumFaultLine() const;
};
