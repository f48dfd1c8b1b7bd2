#include "platform/files_in_use.h"

#include <cerrno>

#include "platform/file_descriptor.h"
#include "platform/file_identity.h"
#include "platform/replacing_file.h"

namespace {

bool IsOutput(const FileInUse& file) {
  return file.use == FileInUse::Use::Written || file.use == FileInUse::Use::Replaced;
}

// What we make or keep under its name, unlike an input, which the user
// gave as it is.
std::optional<Error> PlaceRefused(const FileInUse& file) {
  switch (file.use) {
    case FileInUse::Use::Replaced:
      return ReplacementRefused(file.path, file.kind);
    case FileInUse::Use::Kept: {
      // A folder or a device is no state file, and gets no lock file beside it.
      if (std::optional<Error> unusable = UnusableName(file.path, file.kind)) {
        return unusable;
      }
      Opening<RegularFile> kept = OpenRegularFile(file.path, file.kind);
      if (kept.error && kept.error->error_number != ENOENT) {
        return kept.error;
      }
      return std::nullopt;
    }
    case FileInUse::Use::Written:
      return UnusableName(file.path, file.kind);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Error> RefuseOutputs(const std::vector<FileInUse>& files) {
  for (const FileInUse& output : files) {
    if (!IsOutput(output)) {
      continue;
    }
    for (const FileInUse& other : files) {
      if (&other != &output && SameFile(output.path, other.path)) {
        return Error{Error::Kind::OutputIsInput, output.output, 0, "it is " + other.name};
      }
    }
  }
  for (const FileInUse& file : files) {
    if (std::optional<Error> refused = PlaceRefused(file)) {
      return refused;
    }
  }
  return std::nullopt;
}
