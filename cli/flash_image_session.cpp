#include "cli/flash_image_session.h"

#include <cerrno>

#include "device/exception.h"
#include "device/io/error.h"
#include "device/memory_images.h"
#include "device/upgrade_file_reader.h"

FlashImageSession::FlashImageSession() : allocated_(AllocImages()) {
  ClearImages();
}

FlashImageSession::~FlashImageSession() { FreeImages(); }

LoadResult LoadUpgradeFile(const std::string& path, std::ostream& err) {
  ClearFlashImage();
  try {
    if (!ReadUpgradeFile(path)) {
      err << Sentence(Error{Error::Kind::OpenUpgradeFile, path, errno, {}}) << "\n";
      return LoadResult::CannotOpen;
    }
  } catch (const Exception& exception) {
    err << exception.Message() << ".\n";
    return LoadResult::Refused;
  }
  return LoadResult::Loaded;
}

void ReportNoMemory(std::ostream& err) {
  err << Sentence(Error{Error::Kind::NoMemory, {}, 0, {}}) << "\n";
}
