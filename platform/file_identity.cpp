#include "platform/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/followed_links.h"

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

std::string RealPath(const std::string& path) { return FollowLinks(path).string(); }

std::optional<Error> UnusableName(const std::string& /*path*/, Error::Kind /*kind*/) {
  return std::nullopt;
}
