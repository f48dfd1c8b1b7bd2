#include "cli/flash_image_session.h"

#include "cli/command_files.h"
#include "cli/error_report.h"
#include "command_line/error_line.h"
#include "commands/upgrade_file_load.h"
#include "device/exception.h"
#include "device/memory_images.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/printable.h"

FlashImageSession::FlashImageSession() : allocated_(AllocImages()) {
  ClearImages();
}

FlashImageSession::~FlashImageSession() { FreeImages(); }

LoadResult LoadUpgradeFile(const std::string& path, ReadNotes& notes, std::ostream& err) {
  const bool standard_input = path == kStandardStream;
  // A terminal would wait for the user to type the file.
  if (standard_input && InputStreamIsTerminal()) {
    ReportOurSentence(err, "standard input is a terminal: send the upgrade file to it "
                           "(kavro-cli upgrade - < fw.ufw), or give the file's name.");
    return LoadResult::CannotOpen;
  }
  if (standard_input && InputStreamIsClosed()) {
    ReportOurSentence(err, "standard input is closed: send the upgrade file to it "
                           "(kavro-cli upgrade - < fw.ufw), or give the file's name.");
    return LoadResult::CannotOpen;
  }
  if (standard_input && StandardInputPath().empty()) {
    ReportOurSentence(err, "standard input cannot be read as an upgrade file on this system: give "
                           "the file's name.");
    return LoadResult::CannotOpen;
  }
  try {
    if (std::optional<Error> error = ReadIntoFlashImage(standard_input ? StandardInputPath() : path,
                                                        notes, OnOpenFailure::LeaveCleared)) {
      error->object = path;
      ReportError(err, *error);
      return LoadResult::CannotOpen;
    }
  } catch (const Exception& exception) {
    std::string where = Printable(path);
    if (exception.Line() != 0) {
      where += ":" + std::to_string(exception.Line());
    }
    const std::string what = exception.InTextThatIsNoIntelHex()
                                 ? std::string("this is not an Intel HEX file (a record starts with ':')")
                                 : AfterPrefix(exception.Message());
    ReportAsGiven(err, where + ": " + what + ".");
    return LoadResult::Refused;
  }
  return LoadResult::Loaded;
}

std::string ChecksumFaultLine(const std::string& path, const ReadNotes& notes) {
  return Printable(path) + ":" + std::to_string(notes.first_fault_line) + ": " + notes.Describe();
}

void ReportNoMemory(std::ostream& err) {
  ReportError(err, Error{Error::Kind::NoMemory, {}, 0, {}});
}
