#include "device/io/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

// As many links as the kernel follows before it gives ELOOP.
constexpr int kMostLinks = 40;

}  // namespace

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool SameFile(const std::string& first, const std::string& second) {
  struct stat a {};
  struct stat b {};
  const bool first_exists = stat(first.c_str(), &a) == 0;
  const bool second_exists = stat(second.c_str(), &b) == 0;
  if (first_exists && second_exists) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  if (first_exists || second_exists) {
    return false;
  }
  // Neither is there yet: the same place, once the links are followed.
  std::error_code ignored;
  const auto place = [&ignored](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(RealPath(path), ignored),
                                             ignored);
  };
  return place(first) == place(second);
}

std::string RealPath(const std::string& path) {
  std::filesystem::path real = path;
  std::error_code error;
  for (int links = 0; links < kMostLinks && std::filesystem::is_symlink(real, error); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(real, error);
    if (error) {
      break;
    }
    real = target.is_absolute() ? target : real.parent_path() / target;
  }
  return real.string();
}

std::optional<Error> UnusableName(const std::string& /*path*/, Error::Kind /*kind*/) {
  return std::nullopt;
}
