#include "platform/followed_links.h"

namespace {

// As many links as the kernel follows before it gives ELOOP.
constexpr int kMostLinks = 40;

}  // namespace

std::filesystem::path FollowLinks(std::filesystem::path path) {
  std::error_code error;
  for (int links = 0; links < kMostLinks && std::filesystem::is_symlink(path, error); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) {
      break;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}
