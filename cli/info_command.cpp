#include "cli/info_command.h"

#include <optional>
#include <string_view>

#include "cli/flash_image_session.h"
#include "cli/image_summary.h"
#include "cli/usage.h"
#include "commands/exit_codes.h"
#include "device/io/replacing_file.h"
#include "device/memory_images.h"

namespace {

constexpr std::string_view kImageOption = "--image";

struct InfoArguments {
  std::string file;
  std::optional<std::string> image;
};

// Fills `parsed`, or returns the problem with the command line.
std::optional<std::string> Parse(const std::vector<std::string>& arguments, InfoArguments& parsed) {
  std::optional<std::string> file;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == kImageOption) {
      if (i + 1 == arguments.size()) {
        return "--image needs the name of the file to write";
      }
      parsed.image = arguments[++i];
    } else if (argument.starts_with(std::string(kImageOption) + "=")) {
      parsed.image = argument.substr(kImageOption.size() + 1);
    } else if (argument.size() > 1 && argument[0] == '-') {
      return "info: unknown option '" + argument + "'";
    } else if (file) {
      return "info takes one upgrade file, not '" + *file + "' and '" + argument + "'";
    } else {
      file = argument;
    }
  }
  if (!file) {
    return "info needs the upgrade file to load";
  }
  if (parsed.image && parsed.image->empty()) {
    return "--image needs the name of the file to write";
  }
  parsed.file = *file;
  return std::nullopt;
}

bool WriteImage(const std::string& path, std::ostream& err) {
  const std::optional<Error> error =
      WriteReplacingFile(path, FlashImage, FlashSize, Error::Kind::WriteImage);
  if (error) {
    err << Sentence(*error) << "\n";
  }
  return !error;
}

}  // namespace

int RunInfoCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  InfoArguments parsed;
  if (const auto problem = Parse(line.arguments, parsed)) {
    return UsageError(err, Error::Usage(*problem));
  }
  const FlashImageSession images;
  if (!images.Allocated()) {
    ReportNoMemory(err);
    return kExitUsageOrFileError;
  }
  ReadNotes notes;
  switch (LoadUpgradeFile(parsed.file, notes, err)) {
    case LoadResult::CannotOpen:
      return kExitUsageOrFileError;
    case LoadResult::Refused:
      if (parsed.image) {
        WriteImage(*parsed.image, err);
      }
      return kExitUsageOrFileError;
    case LoadResult::Loaded:
      break;
  }
  if (notes.checksum_faults > 0) {
    err << ChecksumFaultLine(parsed.file, notes) << " (warning)\n";
  }
  out << "Upgrade file: " << parsed.file << "\n";
  PrintImageSummary(FlashImage, out);
  if (parsed.image && !WriteImage(*parsed.image, err)) {
    return kExitUsageOrFileError;
  }
  return kExitSuccess;
}
