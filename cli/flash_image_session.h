#pragma once

#include <ostream>
#include <string>

#include "device/upgrade_file_reader.h"

// The images for one run of a command: allocated and erased on creation,
// freed at the end.
class FlashImageSession {
 public:
  FlashImageSession();
  FlashImageSession(const FlashImageSession&) = delete;
  FlashImageSession& operator=(const FlashImageSession&) = delete;
  ~FlashImageSession();

  bool Allocated() const { return allocated_; }

 private:
  bool allocated_;
};

enum class LoadResult { Loaded, CannotOpen, Refused };

// Reads the upgrade file into the erased FlashImage as the window's Load
// command does, and reports on `err` what went wrong, as FILE:LINE: when it
// lies in a line. After Refused the image holds what was stored before the
// bad record. What the read noticed without stopping is left in `notes`.
LoadResult LoadUpgradeFile(const std::string& path, ReadNotes& notes, std::ostream& err);

// "fw.ufw:3: wrong checksum (...)", for a load whose notes have a fault.
std::string ChecksumFaultLine(const std::string& path, const ReadNotes& notes);

// Reports that the images could not be allocated.
void ReportNoMemory(std::ostream& err);
