#pragma once

#include <ostream>
#include <string>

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
// command does, and reports on `err` what went wrong.
// After Refused the image holds what was stored before the bad record.
LoadResult LoadUpgradeFile(const std::string& path, std::ostream& err);

// Reports that the images could not be allocated.
void ReportNoMemory(std::ostream& err);
