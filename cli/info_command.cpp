#include "cli/info_command.h"

#include <optional>
#include <vector>

#include "cli/command_files.h"
#include "cli/error_report.h"
#include "cli/flash_file.h"
#include "cli/flash_image_session.h"
#include "cli/image_summary.h"
#include "command_line/configuration_file.h"
#include "commands/exit_codes.h"
#include "commands/run_record.h"
#include "device/memory_images.h"

namespace {

// Written, it is confirmed on `out` as read confirms its file; `partial`:
// a bad record stopped the load.
bool WriteImage(const std::string& path, FlashFormat format, bool partial, std::ostream& out,
                std::ostream& err) {
  if (const std::optional<Error> error = WriteFlashFile(path, format)) {
    ReportError(err, *error);
    return false;
  }
  out << "Image: " << FlashSize << " bytes, written to " << path << " as " << FlashFormatName(format)
      << (partial ? " (only the records before the bad one)" : "") << ".\n";
  return true;
}

}  // namespace

int RunInfoCommand(const CliArguments& parsed, std::ostream& out, std::ostream& err,
                   RunEnding& /*ending*/) {
  const FlashImageSession images;
  if (!images.Allocated()) {
    ReportNoMemory(err);
    return kExitUsageOrFileError;
  }
  std::vector<FileInUse> files = {UpgradeFileInUse(parsed.file)};
  if (!parsed.image.empty()) {
    files.push_back(ImageInUse(parsed.image));
  }
  if (!parsed.configuration_file.empty()) {
    files.push_back(ConfigurationFileInUse(parsed.configuration_file));
  }
  // info writes no report line, but the image may not replace the report
  // that the other commands keep.
  if (!parsed.report.empty()) {
    FileInUse report = ReportInUse(parsed.report);
    report.use = FileInUse::Use::Held;
    files.push_back(std::move(report));
  }
  if (const std::optional<Error> refused = RefuseCommandOutputs(files, parsed.cable, false)) {
    ReportError(err, *refused);
    return kExitUsageOrFileError;
  }
  ReadNotes notes;
  switch (LoadUpgradeFile(parsed.file, notes, err)) {
    case LoadResult::CannotOpen:
      return kExitUsageOrFileError;
    case LoadResult::Refused:
      if (!parsed.image.empty()) {
        WriteImage(parsed.image, parsed.format, true, out, err);
      }
      return kExitUsageOrFileError;
    case LoadResult::Loaded:
      break;
  }
  if (notes.checksum_faults > 0 && parsed.verbosity != Verbosity::Quiet) {
    ReportAsGiven(err, ChecksumFaultLine(parsed.file, notes) + " (warning)");
  }
  out << "Upgrade file: " << parsed.file << "\n";
  PrintImageSummary(FlashImage, out);
  if (!parsed.image.empty() && !WriteImage(parsed.image, parsed.format, false, out, err)) {
    return kExitUsageOrFileError;
  }
  return kExitSuccess;
}
